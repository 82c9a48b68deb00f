C     REAL and DOUBLE PRECISION DO variables, and formats ASSIGNed to INTEGER variables.
C     A REAL loop counts in REAL arithmetic: 0.1 to 0.9 by 0.2 makes 4 passes in REAL,
C     5 in DOUBLE PRECISION. Values are printed as their bits.
      PROGRAM REALDO
      REAL X, XS(9, 3), R
      DOUBLE PRECISION D
      INTEGER I, J, N, IX, IFMT, ID(2), NS(2)
      CHARACTER*13 LINE
      EQUIVALENCE (X, IX), (D, ID)
      DATA XS /0.0, 1.0, 3.0, 2.0, 0.5, -1.0, 1.0, 10.0, 0.1,
     &         1.0, 2.0, 1.0, 1.0, 10.5, 1.0, 100.0, -10.0, 0.9,
     &         0.1, 0.25, -0.5, 1.0, 1.5, 0.3, 7.7, -0.7, 0.2/
      ASSIGN 100 TO IFMT
      DO 20 J = 1, 9
         N = 0
         DO 10 X = XS(J, 1), XS(J, 2), XS(J, 3)
            N = N + 1
   10    CONTINUE
         WRITE (*, IFMT) J, N, IX
   20 CONTINUE
C     DOUBLE PRECISION, INTEGER parameters converted, a loop of no passes.
      ASSIGN 200 TO IFMT
      N = 0
      DO 30 D = 0.1D0, 0.9D0, 0.2D0
         N = N + 1
         WRITE (6, IFMT) 'D', N, ID
   30 CONTINUE
      DO 40 D = 1, 0, -0.1D0
         N = N + 1
   40 CONTINUE
      WRITE (6, IFMT) 'E', N, ID
      DO 50 X = 2, 1
         N = N + 1
   50 CONTINUE
      WRITE (*, 200) 'Z', N, IX, 0
C     Nested, with the inner bounds from the outer variable; END DO.
      N = 0
      R = 0.0
      DO X = 1.0, 3.0, 0.5
         DO 60 D = X, 2D0 * X, X / 4.0
            R = R + REAL(D)
            N = N + 1
   60    CONTINUE
      END DO
      X = R
      WRITE (*, 200) 'N', N, IX, 0
C     The format chosen at run time, also for READ; an assigned GO TO beside it.
      DO 70 I = 1, 3
         IF (I .EQ. 1) ASSIGN 300 TO IFMT
         IF (I .EQ. 2) ASSIGN 400 TO IFMT
         IF (I .EQ. 3) ASSIGN 75 TO IFMT
         IF (I .EQ. 3) GO TO IFMT
         WRITE (*, IFMT) I, REAL(I) / 8.0
   70 CONTINUE
   75 ASSIGN 500 TO IFMT
      LINE = '   42 7.25 -3'
      READ (LINE, IFMT) NS(1), R, NS(2)
      WRITE (*, 400) NS(1) + NS(2), R
  100 FORMAT (' R', 2I4, I12)
  200 FORMAT (1X, A, I4, 2I12)
  300 FORMAT (' three:', I3, E12.4)
  400 FORMAT (' four: ', I3, F8.4)
  500 FORMAT (I5, F5.2, I3)
      END
