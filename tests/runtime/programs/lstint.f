C     List-directed WRITE of INTEGER, LOGICAL and CHARACTER items.
C     The FORTRAN twin of lstint.asm: the same statements.
      PROGRAM LSTINT
      INTEGER V1
      INTEGER*2 V2
      LOGICAL V3
      CHARACTER*1 V4
      CHARACTER*2 V5
      INTEGER V6
      CHARACTER*1 V7
      LOGICAL V8
      CHARACTER*1 V9
      INTEGER V10(30)
      INTEGER V11(2)
      INTEGER*2 V12(2)
      CHARACTER*5 V13(2)
      LOGICAL V14(3)
      V1 = 123
      V2 = -7
      V3 = .TRUE.
      V4 = 'a'
      V5 = 'bc'
      V6 = 123
      V7 = 'x'
      V8 = .FALSE.
      V9 = 'y'
      V10(1) = 1
      V10(2) = 2
      V10(3) = 3
      V10(4) = 4
      V10(5) = 5
      V10(6) = 6
      V10(7) = 7
      V10(8) = 8
      V10(9) = 9
      V10(10) = 10
      V10(11) = 11
      V10(12) = 12
      V10(13) = 13
      V10(14) = 14
      V10(15) = 15
      V10(16) = 16
      V10(17) = 17
      V10(18) = 18
      V10(19) = 19
      V10(20) = 20
      V10(21) = 21
      V10(22) = 22
      V10(23) = 23
      V10(24) = 24
      V10(25) = 25
      V10(26) = 26
      V10(27) = 27
      V10(28) = 28
      V10(29) = 29
      V10(30) = 30
      V11(1) = -2147483647
      V11(2) = 0
      V12(1) = 32767
      V12(2) = -32768
      V13(1) = 'hello'
      V13(2) = 'world'
      V14(1) = .TRUE.
      V14(2) = .FALSE.
      V14(3) = .TRUE.
      WRITE (*,*) V1, V2, V3
      WRITE (*,*) V4, V5, V6, V7, V8, V9
      WRITE (*,*) V10
      WRITE (*,*) V11, V12
      WRITE (*,*) V13
      WRITE (*,*)
      WRITE (*,*) V14
      END
