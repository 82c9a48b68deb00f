C     INTEGER arithmetic, DO rules, the GO TO forms and LOGICAL values.
      PROGRAM INTOPS
      INTEGER I, J, K, N, M, A(5), TABLE(6)
      INTEGER*2 H, H2
      LOGICAL P, Q
      DATA TABLE /7, -7, 7, -7, 0, 1/
C     Division and remainder truncate toward zero; ** by repeated squaring.
      DO 10 I = 1, 4
         J = 3 - 2 * MOD(I - 1, 2)
         IF (I .GT. 2) J = -J
         WRITE (*, 100) TABLE(I), J, TABLE(I) / J, MOD(TABLE(I), J),
     &                  TABLE(I) ** 3, J ** I
   10 CONTINUE
  100 FORMAT (' DIV', 6I12)
C     Wrapping at 32 bits.
      I = 2147483647
      J = I + 1
      K = -J
      N = 65536 * 65536 + 7
      M = 3
      M = M ** 21
      I = 2
      WRITE (*, 101) J, K, N, M, I ** 31, (-I) ** 31, (-1) ** 7
  101 FORMAT (' WRAP', 7I12)
      N = -3
      M = 1 ** N + (-1) ** N + I ** N
      WRITE (*, 101) M
C     INTEGER*2 stores the low 16 bits.
      H = 32767
      H2 = H + 1
      I = H2
      WRITE (*, 102) H, H2, I
  102 FORMAT (' I2', 3I8)
C     Intrinsics.
      WRITE (*, 103) IABS(-5), ABS(6), ISIGN(5, -2), SIGN(-5, 3),
     &               IDIM(7, 3), DIM(3, 7), MAX0(3, -1, 8, 2),
     &               MIN(3, -1, 8, 2)
  103 FORMAT (' INTR', 8I5)
C     DO: the trip count computed once, zero-trip loops, negative steps.
      N = 3
      K = 0
      DO 20 I = 1, N
         N = 10
         K = K + 1
   20 CONTINUE
      WRITE (*, 104) K, I
      K = 0
      DO 30 I = 5, 1
         K = K + 1
   30 CONTINUE
      WRITE (*, 104) K, I
      K = 0
      DO 40 I = 10, 1, -3
         K = K * 10 + I
   40 CONTINUE
      WRITE (*, 104) K, I
      K = 0
      M = 2
      DO 60 I = 1, 3
         DO 60 J = I, 3, M
            K = K + 1
   60 CONTINUE
      WRITE (*, 104) K, I, J
      K = 0
      DO I = 1, 5
         A(I) = I * I
         K = K + A(I)
      END DO
      WRITE (*, 104) K, A(5)
  104 FORMAT (' DO', 3I8)
      I = 0
      DO WHILE (I .LT. 100)
         I = I * 2 + 1
      END DO
      WRITE (*, 104) I
C     GO TO forms and arithmetic IF.
      K = 0
      DO 70 I = 0, 4
         GO TO (71, 72, 73), I
         K = K + 1000
         GO TO 70
   71    K = K + 1
         GO TO 70
   72    K = K + 10
         GO TO 70
   73    K = K + 100
   70 CONTINUE
      WRITE (*, 104) K
      ASSIGN 81 TO M
      GO TO M, (80, 81)
   80 K = 1
      GO TO 82
   81 K = 2
   82 WRITE (*, 104) K
      K = 0
      DO 90 I = -1, 1
         IF (I) 91, 92, 93
   91    K = K + 1
         GO TO 90
   92    K = K + 10
         GO TO 90
   93    K = K + 100
   90 CONTINUE
      WRITE (*, 104) K
C     Block IF and LOGICAL operators.
      DO 95 I = 1, 4
         IF (I .EQ. 1) THEN
            J = 10
         ELSE IF (I .EQ. 2) THEN
            J = 20
         ELSE IF (I .LT. 4) THEN
            J = 30
         ELSE
            J = 40
         END IF
         P = MOD(I, 2) .EQ. 1
         Q = I .GE. 3
         WRITE (*, 105) I, J, P .AND. Q, P .OR. Q, .NOT. P, P .EQV. Q,
     &                  P .NEQV. Q
   95 CONTINUE
  105 FORMAT (' IF', 2I4, 5L2)
      END
