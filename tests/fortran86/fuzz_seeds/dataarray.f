      REAL A(1000000000)
      DATA A /1, 2/
      END
