C     REAL and DOUBLE PRECISION arithmetic and conversions, printed as their bits
C     (each value shares storage with INTEGERs): the bits must be IEEE's.
      PROGRAM REALS
      REAL X, Y, R(8)
      DOUBLE PRECISION D, E, DD(4)
      INTEGER IR(8), ID(8), I, K
      EQUIVALENCE (R, IR), (DD, ID)
      X = 1.0 / 3.0
      Y = 0.1
      R(1) = X
      R(2) = X * 3.0 - 1.0
      R(3) = (X + Y) * (X - Y) / 7.0
      R(4) = 16777216.0 + 1.0
      R(5) = -X ** 3
      R(6) = FLOAT(123456789)
      R(7) = REAL(1D0 / 3D0)
      R(8) = 2.0 ** 10 + Y * Y * Y
      WRITE (*, 100) IR
  100 FORMAT (' R', 8I12)
      D = 1D0 / 3D0
      E = 1D-1
      DD(1) = D
      DD(2) = (D + E) * (D - E) / 7D0
      DD(3) = DBLE(X) * Y + D ** 5
      DD(4) = DPROD(X, Y) - 9007199254740993D0
      WRITE (*, 101) ID
  101 FORMAT (' D', 4(1X, 2I12))
C     Conversions to INTEGER truncate, NINT rounds half away from zero.
      WRITE (*, 102) INT(2.7), INT(-2.7), IFIX(9.99),
     &               IDINT(-1D10 / 7D0), NINT(2.5), NINT(-2.5),
     &               NINT(0.49999997), IDNINT(-7.5D0)
  102 FORMAT (' INT', 8I12)
C     MAX, MIN, ABS, SIGN, DIM and mixed-mode comparisons.
      R(1) = AMAX1(1.5, -2.0, 7.25)
      R(2) = AMIN1(1.5, -2.0, 7.25)
      R(3) = ABS(-0.1)
      R(4) = SIGN(2.5, -1.0)
      R(5) = DIM(5.0, 1.5)
      R(6) = DIM(1.5, 5.0)
      R(7) = MAX(1, 2) + 0.5
      R(8) = AMAX0(3, 9)
      WRITE (*, 100) IR
      K = 0
      DO 10 I = 1, 5
         IF (I .GT. 2.5) K = K + 1
         IF (0.1D0 .EQ. 0.1) K = K + 10
         IF (X .LT. D) K = K + 100
   10 CONTINUE
      WRITE (*, 102) K
      END
