C     Formatted sequential files: WRITE with edit descriptors and list-directed,
C     ENDFILE, REWIND, READ back (formatted and list-directed), BACKSPACE, END=,
C     a WRITE after a READ that ends the file there, INQUIRE, CLOSE with DELETE.
      PROGRAM SEQFIL
      INTEGER I, N, M, IOS, NREC, NBAD
      REAL X, Y
      CHARACTER*8 S
      CHARACTER*12 NM
      CHARACTER*10 AC, FM, SQ
      LOGICAL L, EX, OP
      NBAD = 0
      OPEN (10, FILE='SEQ.TXT', STATUS='NEW', FORM='FORMATTED')
      DO 10 I = 1, 5
        WRITE (10, 900) I, I*1.25, I*1.0E5/3.0, 'rec', MOD(I,2).EQ.0
   10 CONTINUE
      WRITE (10, *) 7, 2.5, 'list', .TRUE.
      WRITE (10, '(A)') ' 8, 3.75 , ''two words'' F'
      ENDFILE 10
      REWIND 10
C     The first record twice: once read, once again after BACKSPACE.
      READ (10, 900) N, X, Y, S, L
      WRITE (*, 901) N, X, Y, S, L
      BACKSPACE 10
      READ (10, 900) M
      IF (M .NE. N) NBAD = NBAD + 1
      DO 20 I = 2, 5
        READ (10, 900) N, X, Y, S, L
        WRITE (*, 901) N, X, Y, S, L
        IF (ABS(Y - N*1.0E5/3.0) .GT. 1.0E-3*Y) NBAD = NBAD + 1
        IF (L .NEQV. (MOD(N,2) .EQ. 0)) NBAD = NBAD + 1
   20 CONTINUE
C     The list-directed records, read back with list-directed READ.
      READ (10, *) N, X, S, L
      WRITE (*, 902) N, X, S, L
      READ (10, *) N, X, S, L
      WRITE (*, 902) N, X, S, L
      READ (10, *, IOSTAT=IOS) N
      WRITE (*, 903) 'past the end', IOS .LT. 0
C     Read two records, then write one: the file now ends after it.
      REWIND 10
      READ (10, 900) N
      READ (10, 900) N
      WRITE (10, '(A)') 'the new third and last record'
      REWIND 10
      NREC = 0
   50 READ (10, '(A)', END=60) NM
      NREC = NREC + 1
      GO TO 50
   60 WRITE (*, 904) 'records left', NREC
      INQUIRE (UNIT=10, OPENED=OP, NUMBER=N, NAME=NM, ACCESS=AC,
     &         FORM=FM, SEQUENTIAL=SQ)
      WRITE (*, 905) OP, N, NM, AC, FM, SQ
      CLOSE (10)
      INQUIRE (FILE='SEQ.TXT', EXIST=EX, OPENED=OP, NUMBER=N)
      WRITE (*, 906) EX, OP, N
C     A file written, then closed with STATUS='DELETE'.
      OPEN (11, FILE='GONE.TXT', STATUS='UNKNOWN')
      WRITE (11, '(I5)') 12345
      CLOSE (11, STATUS='DELETE')
      INQUIRE (FILE='GONE.TXT', EXIST=EX)
      WRITE (*, 903) 'deleted file exists', EX
C     Errors through IOSTAT= and ERR=.
      OPEN (12, FILE='NOSUCH.TXT', STATUS='OLD', IOSTAT=IOS)
      WRITE (*, 903) 'old file missing', IOS .GT. 0
      OPEN (12, FILE='SEQ.TXT', STATUS='NEW', ERR=70)
      NBAD = NBAD + 1000
   70 OPEN (12, FILE='SEQ.TXT', STATUS='OLD')
      READ (12, '(L4)', ERR=80) L
      NBAD = NBAD + 10000
   80 CLOSE (12)
      WRITE (*, 904) 'faults', NBAD
  900 FORMAT (I4, F8.3, E12.4, 1X, A3, L2)
  901 FORMAT (1X, I3, F9.3, 1PE13.5, 1X, A, L3)
  902 FORMAT (1X, I3, F9.3, 1X, '[', A, ']', L3)
  903 FORMAT (1X, A, 1X, L1)
  904 FORMAT (1X, A, I6)
  905 FORMAT (1X, L1, I4, 1X, A, '|', A, '|', A, '|', A, '|')
  906 FORMAT (1X, L1, 1X, L1, I4)
      END
