C     A statement function of itself, three times over.
      A(I, J) = A(I, J) + T * A(I, K)
      X = A(1, 2)
      END
