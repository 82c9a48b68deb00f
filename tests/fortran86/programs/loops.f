C     Innermost DO loops as -O1 compiles them: the pass count in a register,
C     the variable stored at the end or on every pass, and the loops that
C     must keep the count in memory. Each loop prints its results and the
C     variable's value after it.
      PROGRAM LOOPS
      INTEGER IA(100), IB(100), I, J, K, N, IE, M
      DOUBLE PRECISION X(100), Y(100), S
      INTEGER*2 I2, J2, M2, K2
      EQUIVALENCE (M, IE)
      DO 10 I = 1, 100
         IA(I) = 0
         IB(I) = 3 * I
         X(I) = DBLE(I) * 0.5D0
         Y(I) = 1D0
   10 CONTINUE
C     The variable read only as subscripts: stored once, after the loop.
      N = 100
      DO 20 I = 1, N
         Y(I) = Y(I) + 2D0 * X(I)
   20 CONTINUE
      WRITE (*, 900) 'STEP 1', I, INT(Y(1)), INT(Y(7)), INT(Y(100)), 0
C     Downward, the same.
      DO 30 J = N, 2, -1
         X(J) = X(J - 1) + Y(J)
   30 CONTINUE
      WRITE (*, 900) 'STEP -1', J, INT(X(1)), INT(X(2)), INT(X(100)), 0
C     No pass: the variable is the start.
      N = 0
      DO 40 I = 5, N
         X(I) = -1D0
   40 CONTINUE
      WRITE (*, 900) 'NO PASS', I, INT(X(5)), INT(X(6)), 0, 0
C     The variable read in the body: stored on every pass.
      K = 0
      DO 50 I = 1, 100
         K = K + I
         Y(I) = Y(I) + X(I)
   50 CONTINUE
      WRITE (*, 900) 'READ', I, K, INT(Y(1)), INT(Y(100)), 0
C     Leaving the loop early keeps the variable's value there.
      DO 60 I = 1, 100
         IF (Y(I) .GT. 100D0) GO TO 61
         X(I) = Y(I)
   60 CONTINUE
   61 WRITE (*, 900) 'LEFT', I, INT(X(1)), INT(Y(I)), 0, 0
C     Storage shared with another name the body reads.
      DO 70 M = 1, 10
         X(M) = DBLE(IE) * 2D0
   70 CONTINUE
      WRITE (*, 900) 'SHARED', M, INT(X(1)), INT(X(10)), IE, 0
C     A body that calls (an integer product): the count stays in memory.
      DO 80 I = 1, 100
         IA(I) = (IB(I) + I) * IB(I)
   80 CONTINUE
      WRITE (*, 900) 'CALLS', I, IA(1), IA(50), IA(100), 0
C     More than 64K passes: the rounds of 64K.
      S = 0D0
      K = 0
      DO 90 I = 1, 70000
         IF (I .GT. 69990) S = S + X(I - 69990)
         K = K + 1
   90 CONTINUE
      WRITE (*, 900) 'ROUNDS', I, K, INT(S * 2D0), 0, 0
C     A body too long for LOOP's reach.
      DO 95 I = 1, 100
         Y(I) = X(I) + 1D0
         Y(I) = Y(I) * 2D0 - X(I)
         Y(I) = Y(I) + X(I) * 3D0
         Y(I) = Y(I) - X(I) / 2D0
         Y(I) = Y(I) + X(I) * X(I)
         Y(I) = Y(I) - 1D0 + X(I)
         X(I) = Y(I) - X(I) * 0.25D0
         Y(I) = Y(I) + X(I) + 7D0
   95 CONTINUE
      WRITE (*, 900) 'LONG', I, INT(Y(1) * 16D0), INT(Y(100)),
     1   INT(X(9) * 16D0), 0
C     INTEGER*2 variables: the loop stores 2 bytes, not its neighbour's.
      J2 = 7
      DO 96 I2 = 1, 3
   96 CONTINUE
      K2 = -2
      DO 97 M2 = 9, 1, K2
   97 CONTINUE
      WRITE (*, 900) 'SHORT', I2, J2, M2, K2, 0
C     An implied DO's INTEGER*2 variable: 2 bytes stored and stepped too.
      J2 = 7
      WRITE (*, 901) (I2 * 10, I2 = 1, 3)
      WRITE (*, 900) 'IMPLIED', I2, J2, 0, 0, 0
  900 FORMAT (1X, A8, 5I12)
  901 FORMAT (1X, 3I4)
      END
