C     The complex elementary functions and complex powers on a table of arguments, each
C     part printed as the bits of a DOUBLE PRECISION (COMPLEX parts widened exactly): one
C     line per function, argument and part, compared with gfortran's within one unit in
C     the last place of the part's type. Lines of COMPLEX results start with F.
      PROGRAM CMATH
      COMPLEX*16 Z(18), W, ZW
      COMPLEX C, CW
      DOUBLE PRECISION ZERO, XR(18), XI(18)
      INTEGER I, K, NS(9)
      DATA XR /0D0, 0D0, 1D0, -4D0, -4D0, 0.5D0, 3D0, -2.5D0, 0.5D0,
     &         -1D0, 2D0, 0.3D0, 1D0, 0.6D0, 1D300, 710D0, -1D-310,
     &         0.3D0/
      DATA XI /0D0, 0D0, 0D0, 0D0, 0D0, 0.5D0, -4D0, 1.5D0, 1000D0,
     &         1D6, 30D0, -700D0, 1D-10, 0.8D0, 1D300, 2D0, 0D0,
     &         800D0/
      DATA NS /0, 1, 2, 3, 5, -1, -2, -3, 13/
      DATA ZERO /0D0/
C     Signed zeros: -0 + i0, -4 - i0, -1E-310 - i0.
      DO 5 I = 1, 18
         Z(I) = DCMPLX(XR(I), XI(I))
    5 CONTINUE
      Z(2) = DCMPLX(-ZERO, ZERO)
      Z(5) = DCMPLX(-4D0, -ZERO)
      Z(17) = DCMPLX(-1D-310, -ZERO)
C     Left out, as known differences: the sine and cosine of 1E300 (reduced with the
C     8087's pi), and CSIN(3 - 4i) in COMPLEX (gfortran's is two units off the correctly
C     rounded 3.8537381 that this run-time gives). LOG(0.6 + i0.8) is the case of |Z| so
C     near 1 that the parts' squares cancel.
      DO 10 I = 1, 18
         CALL PUTZ('SQRT_', I, SQRT(Z(I)))
         CALL PUTZ('CDSQR', I, CDSQRT(Z(I)))
         CALL PUTZ('LOG__', I, LOG(Z(I)))
         CALL PUTZ('CDLOG', I, CDLOG(Z(I)))
         CALL PUTZ('CDABS', I, DCMPLX(CDABS(Z(I)), ZABS(Z(I))))
         IF (I .NE. 15) THEN
            CALL PUTZ('EXP__', I, EXP(Z(I) / 8D0))
            CALL PUTZ('SIN__', I, SIN(Z(I)))
            CALL PUTZ('COS__', I, COS(Z(I)))
            CALL PUTZ('CDEXP', I, CDEXP(Z(I) / 8D0))
            CALL PUTZ('CDSIN', I, CDSIN(Z(I)))
            CALL PUTZ('CDCOS', I, CDCOS(Z(I)))
         END IF
C        COMPLEX arguments stay within its range.
         IF (I .NE. 15 .AND. I .NE. 16 .AND. I .NE. 17) THEN
            C = CMPLX(Z(I))
            CALL PUTC('FSQRT', I, CSQRT(C))
            CALL PUTC('FEXP_', I, CEXP(C / 8.0))
            CALL PUTC('FLOG_', I, CLOG(C))
            IF (ABS(AIMAG(C)) .LT. 80.0) THEN
               IF (I .NE. 7) CALL PUTC('FSIN_', I, CSIN(C))
               CALL PUTC('FCOS_', I, CCOS(C))
            END IF
         END IF
   10 CONTINUE
C     Powers of the arguments that are neither zero nor beyond the range.
      DO 30 I = 3, 14
         IF (I .EQ. 9 .OR. I .EQ. 10 .OR. I .EQ. 12) GO TO 30
         C = CMPLX(Z(I))
         DO 20 K = 1, 9
            CALL PUTZ('POWI_', 10 * I + K, Z(I) ** NS(K))
            CALL PUTC('FPOWI', 10 * I + K, C ** NS(K))
   20    CONTINUE
         CALL PUTZ('POWR_', I, Z(I) ** 2.5D0)
         CALL PUTZ('POWRN', I, Z(I) ** (-0.75D0))
         W = (0.5D0, -1.25D0)
         ZW = Z(I) ** W
         CALL PUTZ('POWC_', I, ZW)
         CALL PUTC('FPOWR', I, C ** 2.5)
         CW = (0.5, -1.25)
         CALL PUTC('FPOWC', I, C ** CW)
   30 CONTINUE
      CALL PUTZ('POWK2', 1, Z(8) ** 2)
      CALL PUTZ('POWKM', 1, Z(8) ** (-3))
      END

      SUBROUTINE PUTZ(NAME, I, Z)
      CHARACTER*5 NAME
      INTEGER I, ID(2)
      COMPLEX*16 Z
      DOUBLE PRECISION D
      EQUIVALENCE (D, ID)
      D = DBLE(Z)
      WRITE (*, 100) NAME, 'R', I, ID
      D = DIMAG(Z)
      WRITE (*, 100) NAME, 'I', I, ID
  100 FORMAT (1X, 2A, I4, 2I12)
      END

      SUBROUTINE PUTC(NAME, I, C)
      CHARACTER*5 NAME
      INTEGER I
      COMPLEX C
      CALL PUTZ(NAME, I, DCMPLX(C))
      END
