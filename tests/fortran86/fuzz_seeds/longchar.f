C     A CHARACTER variable of 77 million bytes, with -W's look at its DATA bytes.
      CHARACTER*77777777 S
      S = 'A'
      END
