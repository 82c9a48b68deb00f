C     CHARACTER assignment, substrings, concatenation, comparison and intrinsics.
      PROGRAM CHARS
      CHARACTER*8 S, T
      CHARACTER*3 U
      CHARACTER*12 LINE
      CHARACTER*5 NAMES(3)
      CHARACTER*10 JOIN
      INTEGER I
      S = 'HELLO'
      U = S
      T = 'WORLD WIDE'
      LINE = S(1:5) // ', ' // T(1:5)
      WRITE (*, 100) S, U, T, LINE
  100 FORMAT (' [', A, '] [', A, '] [', A, '] [', A, ']')
      S(2:3) = 'ip'
      WRITE (*, 100) S, S(4:), S(:2), S(3:3)
      I = 2
      S(I:I+1) = 'EL'
      WRITE (*, 101) S, LEN(S), LEN(S(I:5)), INDEX(S, 'LO'),
     &               INDEX(S, 'Z'), ICHAR('A'), ICHAR(S(1:1))
  101 FORMAT (' [', A, ']', 6I4)
      WRITE (*, 102) 'ABC' .EQ. 'ABC  ', 'ABC' .LT. 'ABD',
     &               'AB' .GT. 'A', 'B ' .LE. 'B', LGE('A', 'B'),
     &               LLT('A', 'B'), LGT('b', 'B'), LLE('Z', 'Z ')
  102 FORMAT (' CMP', 8L2)
      NAMES(1) = 'ONE'
      NAMES(2) = 'TWO'
      NAMES(3) = 'THREE'
      WRITE (*, 103) (NAMES(I), I = 3, 1, -1)
  103 FORMAT (' NAMES', 3(1X, A))
      WRITE (*, 100) JOIN(NAMES(1), NAMES(3)), CHAR(65) // CHAR(97)
      END

      CHARACTER*10 FUNCTION JOIN(A, B)
      CHARACTER*5 A, B
      INTEGER K
      K = INDEX(A, ' ')
      IF (K .EQ. 0) K = 6
      JOIN = A(1:K-1) // '+' // B
      END
