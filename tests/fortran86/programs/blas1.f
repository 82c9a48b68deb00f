C     Level-1 kernels in the BLAS style, on arrays with strides, printed as bits.
      PROGRAM BLAS1
      DOUBLE PRECISION X(10), Y(10), S, DDOT, DASUM
      INTEGER IX(20), IY(20), IS(2), I, IDAMAX
      EQUIVALENCE (X, IX), (Y, IY), (S, IS)
      DO 10 I = 1, 10
         X(I) = DBLE(I) / 7D0 - 0.5D0
         Y(I) = 1D0 / DBLE(I * I)
   10 CONTINUE
      CALL DAXPY(10, 2.5D0, X, 1, Y, 1)
      WRITE (*, 100) IY
      S = DDOT(10, X, 1, Y, 1)
      WRITE (*, 100) IS
      S = DDOT(5, X, 2, Y, -2)
      WRITE (*, 100) IS
      S = DASUM(10, X, 1)
      WRITE (*, 100) IS
      WRITE (*, 101) IDAMAX(10, X, 1), IDAMAX(10, Y, 1), IDAMAX(0, X, 1)
      CALL DSCAL(5, -3D0, X, 2)
      CALL DROT(10, X, 1, Y, 1, 0.6D0, 0.8D0)
      WRITE (*, 100) IX
      WRITE (*, 100) IY
  100 FORMAT (' V', 4I12)
  101 FORMAT (' I', 3I4)
      END

      SUBROUTINE DAXPY(N, DA, DX, INCX, DY, INCY)
      INTEGER N, INCX, INCY, I, IX, IY
      DOUBLE PRECISION DA, DX(*), DY(*)
      IF (N .LE. 0) RETURN
      IF (INCX .EQ. 1 .AND. INCY .EQ. 1) THEN
         DO 10 I = 1, N
            DY(I) = DY(I) + DA * DX(I)
   10    CONTINUE
         RETURN
      END IF
      IX = 1
      IY = 1
      IF (INCX .LT. 0) IX = (-N + 1) * INCX + 1
      IF (INCY .LT. 0) IY = (-N + 1) * INCY + 1
      DO 20 I = 1, N
         DY(IY) = DY(IY) + DA * DX(IX)
         IX = IX + INCX
         IY = IY + INCY
   20 CONTINUE
      END

      DOUBLE PRECISION FUNCTION DDOT(N, DX, INCX, DY, INCY)
      INTEGER N, INCX, INCY, I, IX, IY
      DOUBLE PRECISION DX(*), DY(*)
      DDOT = 0D0
      IF (N .LE. 0) RETURN
      IX = 1
      IY = 1
      IF (INCX .LT. 0) IX = (-N + 1) * INCX + 1
      IF (INCY .LT. 0) IY = (-N + 1) * INCY + 1
      DO 10 I = 1, N
         DDOT = DDOT + DX(IX) * DY(IY)
         IX = IX + INCX
         IY = IY + INCY
   10 CONTINUE
      END

      DOUBLE PRECISION FUNCTION DASUM(N, DX, INCX)
      INTEGER N, INCX, I
      DOUBLE PRECISION DX(*)
      DASUM = 0D0
      DO 10 I = 1, N * INCX, INCX
         DASUM = DASUM + DABS(DX(I))
   10 CONTINUE
      END

      INTEGER FUNCTION IDAMAX(N, DX, INCX)
      INTEGER N, INCX, I, IX
      DOUBLE PRECISION DX(*), DMAX
      IDAMAX = 0
      IF (N .LT. 1) RETURN
      IDAMAX = 1
      DMAX = DABS(DX(1))
      IX = 1 + INCX
      DO 10 I = 2, N
         IF (DABS(DX(IX)) .GT. DMAX) THEN
            IDAMAX = I
            DMAX = DABS(DX(IX))
         END IF
         IX = IX + INCX
   10 CONTINUE
      END

      SUBROUTINE DSCAL(N, DA, DX, INCX)
      INTEGER N, INCX, I
      DOUBLE PRECISION DA, DX(*)
      DO 10 I = 1, N * INCX, INCX
         DX(I) = DA * DX(I)
   10 CONTINUE
      END

      SUBROUTINE DROT(N, DX, INCX, DY, INCY, C, S)
      INTEGER N, INCX, INCY, I
      DOUBLE PRECISION DX(*), DY(*), C, S, DTEMP
      DO 10 I = 1, N
         DTEMP = C * DX(I) + S * DY(I)
         DY(I) = C * DY(I) - S * DX(I)
         DX(I) = DTEMP
   10 CONTINUE
      END
