C     Direct access, unformatted and formatted: records written out of order, read
C     back by number, rewritten, INQUIRE of RECL= and NEXTREC=, a record that is not
C     in the file, and a formatted record longer than a kilobyte.
      PROGRAM DIRECT
      INTEGER I, N, K(3), IOS, NR, LR, NBAD
      REAL X
      DOUBLE PRECISION D
      CHARACTER*4 S
      CHARACTER*10 AC, FM, DI
      CHARACTER*1500 LONG
      NBAD = 0
      OPEN (20, FILE='DIR.DAT', ACCESS='DIRECT', RECL=24,
     &      FORM='UNFORMATTED', STATUS='NEW')
      DO 10 I = 4, 1, -1
        WRITE (20, REC=I) I, I*0.5, DBLE(I)/3.0D0, 'r', I*I
   10 CONTINUE
      WRITE (20, REC=2) 22, -1.5, 2.0D0/7.0D0, 'two ', 484
      READ (20, REC=2) N, X, D, S, K(1)
      WRITE (*, 900) N, X, D, S, K(1)
      DO 20 I = 1, 4
        READ (20, REC=I) N, X, D
        IF (I .NE. 2 .AND. D .NE. DBLE(I)/3.0D0) NBAD = NBAD + 1
   20 CONTINUE
      INQUIRE (20, RECL=LR, NEXTREC=NR, ACCESS=AC, FORM=FM, DIRECT=DI)
      WRITE (*, 901) LR, NR, AC, FM, DI
      READ (20, REC=9, IOSTAT=IOS) N
      WRITE (*, 902) 'record 9 not there', IOS .NE. 0
      READ (20, REC=1, IOSTAT=IOS) N, X, D, S, K
      WRITE (*, 902) 'items past the record', IOS .GT. 0
      CLOSE (20)
C     Formatted: each record RECL characters, blank-padded, no line end.
      OPEN (21, FILE='FDIR.TXT', ACCESS='DIRECT', RECL=20,
     &      FORM='FORMATTED')
      WRITE (21, '(I5, F10.3)', REC=3) 3, 3.25
      WRITE (21, '(A)', REC=1) 'first'
      WRITE (21, '(I5)', REC=2) -2
      READ (21, '(I5, F10.3)', REC=3) N, X
      WRITE (*, 903) N, X
      READ (21, '(A4)', REC=1) S
      WRITE (*, 904) S
      INQUIRE (21, NEXTREC=NR)
      WRITE (*, 905) NR
      CLOSE (21)
C     A record of 1500 characters.
      OPEN (22, FILE='LONG.TXT', ACCESS='DIRECT', RECL=1500,
     &      FORM='FORMATTED', STATUS='NEW')
      DO 30 I = 1, 1500
        LONG(I:I) = CHAR(65 + MOD(I, 26))
   30 CONTINUE
      WRITE (22, '(A)', REC=2) LONG
      WRITE (22, '(I6, 1490X, A4)', REC=1) 1500, 'tail'
      LONG = ' '
      READ (22, '(A)', REC=2) LONG
      WRITE (*, 906) LONG(1:6), LONG(1495:1500)
      READ (22, '(I6, T1497, A4)', REC=1) N, S
      WRITE (*, 907) N, S
      CLOSE (22)
      WRITE (*, 908) NBAD
  900 FORMAT (1X, I4, F7.2, F20.16, 1X, A, I5)
  901 FORMAT (1X, 2I4, 3(1X, A))
  902 FORMAT (1X, A, 1X, L1)
  903 FORMAT (1X, I5, F10.3)
  904 FORMAT (1X, '[', A, ']')
  905 FORMAT (1X, 'next record', I3)
  906 FORMAT (1X, A, '...', A)
  907 FORMAT (1X, I6, 1X, A)
  908 FORMAT (1X, 'faults', I6)
      END
