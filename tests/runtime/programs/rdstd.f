C     READ from standard input through the asterisk unit and unit 5.
C     The FORTRAN twin of rdstd.asm: the same statements.
      PROGRAM RDSTD
      INTEGER A1
      REAL A2
      INTEGER A3
      DOUBLE PRECISION A4
      CHARACTER*5 A5
      INTEGER A6
      CHARACTER*20 A7
      REAL A8(3)
      A1 = 0
      A2 = TRANSFER(0,1.0)
      A3 = 0
      A4 = TRANSFER(0_8,1.0D0)
      A5 = '-----'
      A6 = 9
      A7 = '?'
      A8(1) = TRANSFER(0,1.0)
      A8(2) = TRANSFER(0,1.0)
      A8(3) = TRANSFER(0,1.0)
      READ (*,100) A1, A2
  100 FORMAT (I5,F10.0)
      READ (5,*) A3, A4, A5, A6
      READ (*,102) A7
  102 FORMAT (A)
      READ (*,*) A8
      WRITE (*,104) A1, A2, A3, A4, A5, A6
  104 FORMAT (1X,I5,1PE16.8,I4,1PE25.16,1X,A,I3)
      WRITE (*,105) A7, A8
  105 FORMAT (1X,'[',A,']',1P3E16.8)
      END
