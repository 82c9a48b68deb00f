C     COMPLEX arithmetic, printed as the bits of the parts.
      PROGRAM CPLX
      COMPLEX A, B, C(6)
      INTEGER IC(12)
      REAL PARTS(2)
      EQUIVALENCE (C, IC)
      A = (1.5, -2.0)
      B = CMPLX(0.1, 3)
      C(1) = A + B
      C(2) = A - B * 2.0
      C(3) = A * B
      C(4) = A / B
      C(5) = CONJG(A) / (0.0, 1.0)
      C(6) = -A + REAL(B) + AIMAG(B)
      WRITE (*, 100) IC
  100 FORMAT (' C', 4I12)
      PARTS(1) = REAL(C(4))
      PARTS(2) = AIMAG(C(4))
      WRITE (*, 101) A .EQ. (1.5, -2.0), A .NE. B, PARTS(2) .GT. 0.0
  101 FORMAT (' CMP', 3L2)
      END
