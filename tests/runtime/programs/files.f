C     Files: OPEN, formatted, unformatted and direct READ and WRITE, REWIND, BACKSPACE, INQUIRE, CLOSE.
C     The FORTRAN twin of files.asm: the same statements.
      PROGRAM FILES
      INTEGER A1(3)
      REAL A2(3)
      INTEGER A3
      CHARACTER*5 A4
      DOUBLE PRECISION A5
      CHARACTER*8 A6
      INTEGER B1(3)
      REAL B2(3)
      INTEGER B3
      CHARACTER*5 B4
      DOUBLE PRECISION B5
      INTEGER B6
      CHARACTER*8 B7
      INTEGER C1
      REAL C2
      DOUBLE PRECISION C3
      INTEGER*2 C4(4)
      INTEGER E1
      INTEGER*2 E2(2)
      INTEGER*2 E3(4)
      INTEGER G1
      REAL G2
      INTEGER G3
      INTEGER H1
      REAL H2
      INTEGER H3
      CHARACTER*10 S1
      CHARACTER*12 S2
      INTEGER N1
      INTEGER N2
      CHARACTER*3 S3
      CHARACTER*3 S4
      INTEGER J1
      CHARACTER*3 J2
      INTEGER J3
      INTEGER K1
      CHARACTER*3 K2
      LOGICAL Q1
      LOGICAL Q2
      INTEGER Q3
      LOGICAL Q4
      INTEGER M1
      INTEGER M2
      INTEGER M3
      LOGICAL Q5
      A1(1) = 1
      A1(2) = 2
      A1(3) = 3
      A2(1) = TRANSFER(1056964608,1.0)
      A2(2) = TRANSFER(-1080033280,1.0)
      A2(3) = TRANSFER(1120403456,1.0)
      A3 = 42
      A4 = 'hello'
      A5 = TRANSFER(4591870180066957722_8,1.0D0)
      A6 = 'last one'
      B1(1) = 0
      B1(2) = 0
      B1(3) = 0
      B2(1) = TRANSFER(0,1.0)
      B2(2) = TRANSFER(0,1.0)
      B2(3) = TRANSFER(0,1.0)
      B3 = 0
      B4 = '-----'
      B5 = TRANSFER(0_8,1.0D0)
      B6 = 0
      B7 = '--------'
      C1 = 7
      C2 = TRANSFER(1075838976,1.0)
      C3 = TRANSFER(-4609434218613702656_8,1.0D0)
      C4(1) = 1
      C4(2) = 2
      C4(3) = 3
      C4(4) = 4
      E1 = 0
      E2(1) = 0
      E2(2) = 0
      E3(1) = 0
      E3(2) = 0
      E3(3) = 0
      E3(4) = 0
      G1 = 3
      G2 = TRANSFER(1061158912,1.0)
      G3 = 1
      H1 = 0
      H2 = TRANSFER(0,1.0)
      H3 = 0
      S1 = '?'
      S2 = '?'
      N1 = 0
      N2 = 0
      S3 = '?'
      S4 = '?'
      J1 = 22
      J2 = 'two'
      J3 = 11
      K1 = 0
      K2 = '---'
      Q1 = .FALSE.
      Q2 = .FALSE.
      Q3 = 0
      Q4 = .TRUE.
      M1 = 5
      M2 = 0
      M3 = 1
      Q5 = .TRUE.
      OPEN (UNIT=7, FILE='SEQ.TXT', STATUS='UNKNOWN')
      WRITE (7,100) A1, A2
  100 FORMAT (3I5/3F8.3)
      WRITE (7,*) A3, A4, A5
      WRITE (7,102) A6
  102 FORMAT (A)
      REWIND (UNIT=7)
      READ (7,103) B1, B2
  103 FORMAT (3I5/3F8.3)
      READ (7,*) B3, B4, B5
      BACKSPACE (UNIT=7)
      READ (7,*) B6
      READ (7,106) B7
  106 FORMAT (A)
      WRITE (*,107) B1, B2
  107 FORMAT (1X,3I4,1P3E16.8)
      WRITE (*,108) B3, B4, B5, B6, B7
  108 FORMAT (1X,I4,1X,A,1PE25.16,I4,1X,A)
      CLOSE (UNIT=7)
      OPEN (UNIT=8, FILE='UNF.DAT', FORM='UNFORMATTED', STATUS='UNKNOWN'
     &)
      WRITE (8) C1, C2, C3
      WRITE (8) C4
      REWIND (UNIT=8)
      READ (8) E1
      READ (8) E2
      BACKSPACE (UNIT=8)
      READ (8) E3
      WRITE (*,114) E1, E2, E3
  114 FORMAT (1X,I4,2I3,4I3)
      CLOSE (UNIT=8)
      OPEN (UNIT=9, FILE='DIR.DAT', ACCESS='DIRECT', RECL=8)
      WRITE (9,REC=3) G1, G2
      WRITE (9,REC=1) G3
      READ (9,REC=3) H1, H2
      READ (9,REC=1) H3
      INQUIRE (UNIT=9, ACCESS=S1, FORM=S2, RECL=N1, NEXTREC=N2, DIRECT=S
     &3, SEQUENTIAL=S4)
      WRITE (*,119) H3, H1, H2, S1, S2, N1, N2, S3, S4
  119 FORMAT (1X,2I4,F6.2,1X,A,1X,A,2I4,1X,A,1X,A)
      CLOSE (UNIT=9)
      OPEN (UNIT=10, FILE='FDIR.TXT', ACCESS='DIRECT', FORM='FORMATTED',
     & RECL=12)
      WRITE (10,120,REC=2) J1, J2
  120 FORMAT (I5,A)
      WRITE (10,121,REC=1) J3
  121 FORMAT (I5)
      READ (10,122,REC=2) K1, K2
  122 FORMAT (I5,A)
      WRITE (*,123) K1, K2
  123 FORMAT (1X,I5,A)
      CLOSE (UNIT=10)
      INQUIRE (FILE='SEQ.TXT', EXIST=Q1, OPENED=Q2, NUMBER=Q3)
      INQUIRE (FILE='NONE.TXT', EXIST=Q4)
      OPEN (UNIT=11, STATUS='SCRATCH', FORM='FORMATTED')
      WRITE (11,124) M1
  124 FORMAT (I3)
      REWIND (UNIT=11)
      READ (11,125) M2
  125 FORMAT (I3)
      CLOSE (UNIT=11)
      OPEN (UNIT=12, FILE='GONE.TXT')
      WRITE (12,126) M3
  126 FORMAT (I3)
      CLOSE (UNIT=12, STATUS='DELETE')
      INQUIRE (FILE='GONE.TXT', EXIST=Q5)
      WRITE (*,127) Q1, Q2, Q3, Q4, Q5, M2
  127 FORMAT (1X,2L2,I4,2L2,I4)
      END
