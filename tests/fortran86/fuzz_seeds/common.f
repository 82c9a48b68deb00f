C     A COMMON block longer here than where DATA gives it values.
      COMMON /INIT/ IV(8)
      PRINT *, IV(8)
      END
      BLOCK DATA B
      COMMON /INIT/ IV(3)
      DATA IV /100, 200, 300/
      END
