C     Standard input: list-directed READ(*,*) and formatted READ(5,...) of the
C     records in stdin.in, values across records, repeat counts, null values, a
C     slash, quoted CHARACTER values, and the end of the input through END=.
      PROGRAM STDIN
      INTEGER I, N, M, K(6), NREC
      REAL X, Y(3)
      DOUBLE PRECISION D
      COMPLEX C
      LOGICAL L
      CHARACTER*10 S, T
      READ (*, *) N, X, D
      WRITE (*, 900) N, X, D
      K(3) = -1
      K(4) = -1
      READ (*, *) K(1), K(2), K(3), K(4), K(5), K(6)
      WRITE (*, 901) K
      READ (*, *) Y, L
      WRITE (*, 902) Y, L
      READ (*, *) S, T, C
      WRITE (*, 903) S, T, C
      M = 99
      READ (5, *) N, M
      WRITE (*, 904) N, M
      READ (5, '(I3, 2X, A)') N, S
      WRITE (*, 905) N, S
C     A record shorter than its fields: the rest reads as blanks.
      X = -1.0
      M = -1
      READ (5, '(I3, F8.2, I4)') N, X, M
      WRITE (*, 908) N, X, M
      NREC = 0
   10 READ (5, '(A)', END=20) S
      NREC = NREC + 1
      WRITE (*, 906) S
      GO TO 10
   20 WRITE (*, 907) NREC
  900 FORMAT (1X, I5, F8.3, F12.6)
  901 FORMAT (1X, 6I4)
  902 FORMAT (1X, 3F7.2, L2)
  903 FORMAT (1X, '[', A, '] [', A, ']', 2F6.2)
  904 FORMAT (1X, 2I4)
  905 FORMAT (1X, I3, ' [', A, ']')
  906 FORMAT (1X, '<', A, '>')
  907 FORMAT (1X, 'records', I3)
  908 FORMAT (1X, I3, F8.2, I4)
      END
