C     A DATA value beyond INTEGER's range.
      INTEGER I
      DATA I /1E300/
      END
