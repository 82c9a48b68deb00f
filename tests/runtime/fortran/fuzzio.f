C     The guest of the run-time's fuzz driver: its standard input is a format (the first
C     line) and input records. A formatted READ with that format, a WRITE with it, a
C     list-directed READ of the records left and a list-directed WRITE, each covered
C     by IOSTAT=, so that every fault of the input ends as a status, not as a stop.
      PROGRAM FUZZIO
      CHARACTER*120 FMT
      CHARACTER*8 S
      INTEGER N, IOS
      INTEGER*2 K
      REAL X
      DOUBLE PRECISION D
      COMPLEX C
      LOGICAL L
      READ (*, '(A)', IOSTAT=IOS) FMT
      READ (*, FMT, IOSTAT=IOS) N, X, D, L, S, C, K
      WRITE (*, FMT, IOSTAT=IOS) N, X, D, L, S, C, K
      WRITE (*, '(1X, I6)') IOS
      READ (*, *, IOSTAT=IOS) N, X, D, L, S, C, K
      WRITE (*, *) IOS, N, X, D, L, S, C, K
      END
