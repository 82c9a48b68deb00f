C     Formatted WRITE of INTEGER, LOGICAL and CHARACTER items, positioning and groups.
C     The FORTRAN twin of fmtint.asm: the same statements.
      PROGRAM FMTINT
      INTEGER V1
      INTEGER V2
      INTEGER V3
      INTEGER V4
      INTEGER V5
      INTEGER V6
      INTEGER V7
      INTEGER V8
      INTEGER V9
      INTEGER V10(5)
      CHARACTER*5 V11
      CHARACTER*5 V12
      CHARACTER*2 V13
      CHARACTER*1 V14
      INTEGER V15
      INTEGER V16
      CHARACTER*1 V17
      INTEGER V18
      CHARACTER*1 V19
      INTEGER V20
      INTEGER V21(3)
      INTEGER V22(7)
      LOGICAL V23
      LOGICAL V24
      LOGICAL V25(2)
      INTEGER*2 V26
      INTEGER*2 V27
      INTEGER*2 V28
      INTEGER V29
      INTEGER V30(2)
      INTEGER V31
      INTEGER V32
      INTEGER V33
      INTEGER V34
      INTEGER V35(3)
      INTEGER V36(3)
      INTEGER V37(3)
      CHARACTER*2 V38
      INTEGER V39(6)
      INTEGER V40(6)
      INTEGER V41
      LOGICAL V42
      CHARACTER*4 V43
      CHARACTER*3 V44(4)
      V1 = 42
      V2 = -17
      V3 = 123456
      V4 = -2147483647
      V5 = 7
      V6 = 0
      V7 = 5
      V8 = -7
      V9 = -7
      V10(1) = 1
      V10(2) = 2
      V10(3) = 3
      V10(4) = 4
      V10(5) = 5
      V11 = 'HELLO'
      V12 = 'WORLD'
      V13 = 'XY'
      V14 = '!'
      V15 = 5
      V16 = 1
      V17 = 'a'
      V18 = 2
      V19 = 'b'
      V20 = 99
      V21(1) = 1
      V21(2) = 2
      V21(3) = 3
      V22(1) = 10
      V22(2) = 20
      V22(3) = 30
      V22(4) = 40
      V22(5) = 50
      V22(6) = 60
      V22(7) = 70
      V23 = .TRUE.
      V24 = .FALSE.
      V25(1) = .TRUE.
      V25(2) = .FALSE.
      V26 = -32768
      V27 = 32767
      V28 = -5
      V29 = 1
      V30(1) = 1
      V30(2) = 2
      V31 = 5
      V32 = 6
      V33 = 7
      V34 = -8
      V35(1) = 1
      V35(2) = 2
      V35(3) = 3
      V36(1) = 11
      V36(2) = 22
      V36(3) = 33
      V37(1) = 1
      V37(2) = 2
      V37(3) = 3
      V38 = 'zz'
      V39(1) = 1
      V39(2) = 2
      V39(3) = 3
      V39(4) = 4
      V39(5) = 5
      V39(6) = 6
      V40(1) = 1
      V40(2) = 2
      V40(3) = 3
      V40(4) = 4
      V40(5) = 5
      V40(6) = 6
      V41 = 12
      V42 = .TRUE.
      V43 = 'abcd'
      V44(1) = 'abc'
      V44(2) = 'def'
      V44(3) = 'ghi'
      V44(4) = 'jkl'
      WRITE (*,100) V1, V2, V3, V4
  100 FORMAT (1X,I5,I3,I1,I12)
      WRITE (*,101) V5, V6, V7, V8, V9
  101 FORMAT (1X,I6.3,I4.0,I4.0,I3.3,I5.4)
      WRITE (*,102) V10
  102 FORMAT (1X,3I4)
      WRITE (*,103) V11, V12, V13, V14
  103 FORMAT (1X,A,A3,A8,1X,A)
      WRITE (*,104) V15
  104 FORMAT (5H HOLA,I3,4H , X)
      WRITE (*,105) V16, V17, V18, V19, V20
  105 FORMAT (1X,2(I2,1X,A1),I3)
      WRITE (*,106) V21
  106 FORMAT (1X,I3/1X,I3//1X,I3)
      WRITE (*,107) V22
  107 FORMAT (1X,I2,2(1X,I3))
      WRITE (*,108) V23, V24, V25
  108 FORMAT (1X,L1,L3,1X,2L2)
      WRITE (*,109) V26, V27, V28
  109 FORMAT (1X,I6,1X,I6,I2)
      WRITE (*,110) V29
  110 FORMAT (1X,I3,:,' after colon')
      WRITE (*,111) V30
  111 FORMAT (1X,I3,' then ',I3,:,' never')
      WRITE (*,112)
  112 FORMAT (1X,'It''s ',2HOK,3X,'done')
      WRITE (*,113) V31, V32, V33, V34
  113 FORMAT (1X,SP,I4,SS,I4,S,I4,SP,I5.3)
      WRITE (*,114) V35
  114 FORMAT (1X,I2,3X,I2,X,I2)
      WRITE (*,115) V36
  115 FORMAT (T5,I2,TL4,I2,TR2,I2,T2,'*')
      WRITE (*,116)
  116 FORMAT (1X,'A',T20)
      WRITE (*,117) V37, V38
  117 FORMAT ( 1x , i 3 , 2 i2 , a 2 )
      WRITE (*,118) V39
  118 FORMAT (1X,2(2(I1,'.'),'|'))
      WRITE (*,119) V40
  119 FORMAT (1X,'x',(1X,I2,I2))
      WRITE (*,120) V41, V42, V43
  120 FORMAT (1X,G5.1,G3.1,G8.2)
      WRITE (*,121) V44
  121 FORMAT (1X,A4,A2)
      END
