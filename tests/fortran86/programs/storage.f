C     COMMON, EQUIVALENCE, DATA, BLOCK DATA, PARAMETER, statement functions and
C     procedures passed as arguments.
      PROGRAM STORE
      INTEGER N
      PARAMETER (N = 4)
      INTEGER A(N), B(0:2, 2), I, J, K, TOTAL
      INTEGER C(6), D(3), E
      EQUIVALENCE (C(4), D(1)), (E, C(2))
      COMMON /BLK/ K, TOTAL
      COMMON /INIT/ IV(3)
      INTEGER IV
      CHARACTER*6 WORD
      DATA A /1, 2, 2*7/, WORD /'ABC'/
      DATA ((B(I, J), I = 0, 2), J = 1, 2) /6*-1/
      INTEGER SQ, TWICE, APPLY
      EXTERNAL TWICE, ADDONE
      SQ(I) = I * I + 1
      DO 10 I = 1, 6
         C(I) = I * 11
   10 CONTINUE
      WRITE (*, 100) A, B, D, E
  100 FORMAT (' DATA', 4I3, 6I3, 4I4)
      WRITE (*, 101) WORD, SQ(3), SQ(A(4)) + 1
  101 FORMAT (' SF ', A6, 2I5)
      K = 5
      TOTAL = 0
      CALL BUMP
      CALL BUMP
      WRITE (*, 102) K, TOTAL, IV
  102 FORMAT (' COMMON', 5I5)
      WRITE (*, 102) APPLY(TWICE, 21), APPLY(TWICE, -4)
      CALL VISIT(ADDONE, A, N)
      WRITE (*, 102) A
      END

      SUBROUTINE BUMP
      COMMON /BLK/ M, ISUM
      M = M + 1
      ISUM = ISUM + M
      END

      INTEGER FUNCTION TWICE(I)
      INTEGER I
      TWICE = 2 * I
      END

      INTEGER FUNCTION APPLY(F, I)
      INTEGER F, I
      EXTERNAL F
      APPLY = F(I) + 1
      END

      SUBROUTINE ADDONE(I)
      INTEGER I
      I = I + 1
      END

      SUBROUTINE VISIT(S, X, N)
      EXTERNAL S
      INTEGER N, X(N), I
      DO 10 I = 1, N
         CALL S(X(I))
   10 CONTINUE
      END

      BLOCK DATA SETUP
      COMMON /INIT/ IV(3)
      INTEGER IV
      DATA IV /100, 200, 300/
      END
