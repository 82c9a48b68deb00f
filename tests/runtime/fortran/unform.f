C     Unformatted sequential: records of mixed types and lengths (each a 4-byte
C     length before and after its bytes, as both run-times write them), read back
C     whole and in part, BACKSPACE over a record, too many items, end of file.
      PROGRAM UNFORM
      INTEGER I, N, M, K(5), IOS, NBAD
      INTEGER*2 J(3)
      REAL X(4)
      DOUBLE PRECISION D
      COMPLEX C
      LOGICAL L
      CHARACTER*6 S
      NBAD = 0
      OPEN (30, FILE='UNF.DAT', FORM='UNFORMATTED', STATUS='NEW')
      WRITE (30) 1, 2.5, 3.25D0, 'chars!'
      WRITE (30) (I*I, I = 1, 5)
      WRITE (30)
      WRITE (30) (1.0/I, I = 1, 4), (2.0, -1.0), .TRUE.
      J(1) = -7
      J(2) = 300
      J(3) = 32767
      WRITE (30) J
      REWIND 30
      READ (30) N, X(1), D, S
      WRITE (*, 900) N, X(1), D, S
      READ (30) M, N
      WRITE (*, 901) M, N
      READ (30)
      READ (30) X, C, L
      WRITE (*, 902) X, C, L
      BACKSPACE 30
      READ (30) X(1)
      IF (X(1) .NE. 1.0) NBAD = NBAD + 1
      J(1) = 0
      READ (30) J
      WRITE (*, 903) J
      READ (30, IOSTAT=IOS) N
      WRITE (*, 904) 'past the end', IOS .LT. 0
      REWIND 30
      READ (30) N
      READ (30, IOSTAT=IOS) (K(I), I = 1, 5), M
      WRITE (*, 904) 'more items than the record', IOS .GT. 0
      CLOSE (30)
      WRITE (*, 905) NBAD
  900 FORMAT (1X, I3, F6.2, F8.4, 1X, A)
  901 FORMAT (1X, 2I4)
  902 FORMAT (1X, 4F8.4, 2F5.1, L2)
  903 FORMAT (1X, 3I7)
  904 FORMAT (1X, A, 1X, L1)
  905 FORMAT (1X, 'faults', I6)
      END
