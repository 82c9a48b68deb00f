C     The sample routine set: one routine for each kind of argument and
C     result that crosses the interface.  The routines appear in the
C     order of their code in the linked host, which puts DSPLIT (routine
C     10) between IMAT34 and IZERO; their routine numbers come from the
C     declarations file, not from this order.
C
C     Loop counters are SAVEd: they live in static storage, and every
C     call sets them before it uses them.
C
C     Routine 1: the product of I and J, kept to its low 32 bits.
      INTEGER FUNCTION IMULT(I, J)
      INTEGER I, J
      IMULT = I * J
      END
C
C     Routine 2: negates N in place; -2147483648 comes out unchanged.
      SUBROUTINE INEG(N)
      INTEGER N
      N = -N
      END
C
C     Routine 3: writes the three rows of A as they stand at entry, then
C     numbers its elements 1 to 12 row by row.
      SUBROUTINE IMAT34(A)
      INTEGER A(3, 4)
      INTEGER I, J, K
      SAVE I, J, K
      DO 10 I = 1, 3
         WRITE (*, 100) A(I, 1), A(I, 2), A(I, 3), A(I, 4)
   10 CONTINUE
      K = 0
      DO 30 I = 1, 3
         DO 20 J = 1, 4
            K = K + 1
            A(I, J) = K
   20    CONTINUE
   30 CONTINUE
  100 FORMAT (' ', 4I3)
      END
C
C     Routine 10: the first row of C into A, the second row into B.
      SUBROUTINE DSPLIT(A, B, C)
      DOUBLE PRECISION A(3), B(3), C(2, 3)
      INTEGER J
      SAVE J
      DO 10 J = 1, 3
         A(J) = C(1, J)
         B(J) = C(2, J)
   10 CONTINUE
      END
C
C     Routine 4: a function without arguments.
      INTEGER*2 FUNCTION IZERO()
      IZERO = 0
      END
C
C     Routine 5: Z = X + Y element by element; Z may be X or Y itself.
      SUBROUTINE RVADD(X, Y, Z)
      REAL X(10), Y(10), Z(10)
      INTEGER I
      SAVE I
      DO 10 I = 1, 10
         Z(I) = X(I) + Y(I)
   10 CONTINUE
      END
C
C     Routine 6: the sum of two complex numbers.
      COMPLEX FUNCTION CXADD(A, B)
      COMPLEX A, B
      CXADD = A + B
      END
C
C     Routine 7: P and Q; Q is not looked at when P is false.
      LOGICAL FUNCTION LAND(P, Q)
      LOGICAL P, Q
      LAND = .FALSE.
      IF (P) THEN
         IF (Q) LAND = .TRUE.
      END IF
      END
C
C     Routine 8: copies T over S.
      SUBROUTINE CHCOPY(S, T)
      CHARACTER*15 S, T
      S = T
      END
C
C     Routine 9: greets NAME on the console and returns the interface
C     text, whatever NAME holds.
      CHARACTER*24 FUNCTION GREET(NAME)
      CHARACTER*12 NAME
      WRITE (*, 100) NAME
      GREET = 'VELTA FORTRAN INTERFACE '
  100 FORMAT (' HELLO ', A12)
      END
