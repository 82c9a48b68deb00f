C     LU factorisation with partial pivoting and the solve, on a 4 x 4 system whose
C     solution is printed as bits.
      PROGRAM LU
      INTEGER N
      PARAMETER (N = 4)
      DOUBLE PRECISION A(N, N), B(N)
      INTEGER IPVT(N), INFO, I, J, IB(2 * N)
      EQUIVALENCE (B, IB)
      DO 20 J = 1, N
         DO 10 I = 1, N
            A(I, J) = 1D0 / DBLE(I + J - 1)
   10    CONTINUE
         A(J, J) = A(J, J) + DBLE(J)
   20 CONTINUE
      DO 30 I = 1, N
         B(I) = DBLE(I)
   30 CONTINUE
      CALL DGEFA(A, N, N, IPVT, INFO)
      CALL DGESL(A, N, N, IPVT, B)
      WRITE (*, 100) INFO, IPVT
      WRITE (*, 101) IB
  100 FORMAT (' INFO', 5I4)
  101 FORMAT (' X', 4I12)
      END

      SUBROUTINE DGEFA(A, LDA, N, IPVT, INFO)
      INTEGER LDA, N, IPVT(*), INFO, K, L, J, I
      DOUBLE PRECISION A(LDA, *), T
      INFO = 0
      DO 60 K = 1, N - 1
         L = K
         DO 10 I = K + 1, N
            IF (DABS(A(I, K)) .GT. DABS(A(L, K))) L = I
   10    CONTINUE
         IPVT(K) = L
         IF (A(L, K) .EQ. 0D0) THEN
            INFO = K
            GO TO 60
         END IF
         IF (L .NE. K) THEN
            T = A(L, K)
            A(L, K) = A(K, K)
            A(K, K) = T
         END IF
         T = -1D0 / A(K, K)
         DO 20 I = K + 1, N
            A(I, K) = T * A(I, K)
   20    CONTINUE
         DO 50 J = K + 1, N
            T = A(L, J)
            IF (L .NE. K) THEN
               A(L, J) = A(K, J)
               A(K, J) = T
            END IF
            DO 40 I = K + 1, N
               A(I, J) = A(I, J) + T * A(I, K)
   40       CONTINUE
   50    CONTINUE
   60 CONTINUE
      IPVT(N) = N
      IF (A(N, N) .EQ. 0D0) INFO = N
      END

      SUBROUTINE DGESL(A, LDA, N, IPVT, B)
      INTEGER LDA, N, IPVT(*), K, L, I
      DOUBLE PRECISION A(LDA, *), B(*), T
      DO 20 K = 1, N - 1
         L = IPVT(K)
         T = B(L)
         IF (L .NE. K) THEN
            B(L) = B(K)
            B(K) = T
         END IF
         DO 10 I = K + 1, N
            B(I) = B(I) + T * A(I, K)
   10    CONTINUE
   20 CONTINUE
      DO 40 K = N, 1, -1
         B(K) = B(K) / A(K, K)
         T = -B(K)
         DO 30 I = 1, K - 1
            B(I) = B(I) + T * A(I, K)
   30    CONTINUE
   40 CONTINUE
      END
