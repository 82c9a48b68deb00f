C     Storage of gigabytes.
      REAL A(1000000000)
      A(1) = 1
      END
