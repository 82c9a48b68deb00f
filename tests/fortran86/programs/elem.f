C     The elementary functions on a table of arguments, each result printed as the bits
C     of a DOUBLE PRECISION (REAL results widened exactly): one line per function and
C     argument, compared with gfortran's to within one unit in the last place.
      PROGRAM ELEM
      DOUBLE PRECISION X(13), E(7), D, ZERO
      REAL R, XR(6)
      INTEGER I, ID(2), IE(14)
      EQUIVALENCE (D, ID), (E, IE)
      DATA X /0.5D0, 1D0, 2D0, 1D-3, 3.14159D0, 10D0, 100D0, -0.75D0,
     &        1D-300, 700D0, 0.999D0, 1.5D0, -123456.789D0/
      DATA XR /0.5, 1.0, 2.5, -0.25, 20.0, 1E-3/
      DATA ZERO /0D0/
      DO 10 I = 1, 13
         D = EXP(X(I))
         WRITE (*, 100) 'EXP  ', I, ID
         D = LOG(ABS(X(I)))
         WRITE (*, 100) 'LOG  ', I, ID
         D = LOG10(ABS(X(I)))
         WRITE (*, 100) 'LOG10', I, ID
         D = SQRT(ABS(X(I)))
         WRITE (*, 100) 'SQRT ', I, ID
         D = SIN(X(I))
         WRITE (*, 100) 'SIN  ', I, ID
         D = COS(X(I))
         WRITE (*, 100) 'COS  ', I, ID
         D = TAN(X(I))
         WRITE (*, 100) 'TAN  ', I, ID
         D = ATAN(X(I))
         WRITE (*, 100) 'ATAN ', I, ID
         D = ATAN2(X(I), -0.3D0)
         WRITE (*, 100) 'ATAN2', I, ID
         D = SINH(X(I) / 8D0)
         WRITE (*, 100) 'SINH ', I, ID
         D = COSH(X(I) / 8D0)
         WRITE (*, 100) 'COSH ', I, ID
         D = TANH(X(I))
         WRITE (*, 100) 'TANH ', I, ID
         D = ASIN(X(I) / 1000D0)
         WRITE (*, 100) 'ASIN ', I, ID
         D = ACOS(X(I) / 1000D0)
         WRITE (*, 100) 'ACOS ', I, ID
         D = ABS(X(I)) ** 1.5D0
         WRITE (*, 100) 'POW  ', I, ID
         D = X(I) ** (I - 6)
         WRITE (*, 100) 'POWI ', I, ID
         D = AINT(X(I) * 3D0) + ANINT(X(I) * 7D0)
     &       + MOD(X(I) * 13D0, 2.5D0)
         WRITE (*, 100) 'ROUND', I, ID
   10 CONTINUE
      DO 20 I = 1, 6
         R = EXP(XR(I)) + SIN(XR(I)) * SQRT(ABS(XR(I))) - ATAN(XR(I))
         D = R
         WRITE (*, 100) 'REAL ', I, ID
   20 CONTINUE
C     The edges: zero, a subnormal (set by its bits), overflow, and arguments outside the domain (NaN).
      E(1) = ZERO
      IE(3) = 1000
      IE(4) = 0
      E(3) = -ZERO
      E(4) = 1D300
      E(5) = -1D0
      E(6) = 750D0
      E(7) = -750D0
      DO 30 I = 1, 7
         D = SQRT(E(I))
         WRITE (*, 100) 'ESQRT', I, ID
         D = EXP(E(I))
         WRITE (*, 100) 'EEXP ', I, ID
         D = LOG(E(I))
         WRITE (*, 100) 'ELOG ', I, ID
         D = ATAN2(E(I), -1D0)
         WRITE (*, 100) 'EATN2', I, ID
         D = TANH(E(I))
         WRITE (*, 100) 'ETANH', I, ID
         D = SIN(E(I) / 1D300)
         WRITE (*, 100) 'ESIN ', I, ID
   30 CONTINUE
  100 FORMAT (1X, A, I3, 2I12)
      END
