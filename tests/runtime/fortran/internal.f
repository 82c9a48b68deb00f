C     Internal files: WRITE to and READ from a CHARACTER variable, a substring and
C     an array (one record per element), formatted and list-directed, with records
C     that run past the array's end.
      PROGRAM INTERN
      INTEGER I, N, M, K(4), IOS
      REAL X, Y
      DOUBLE PRECISION D
      LOGICAL L
      CHARACTER*20 LINE
      CHARACTER*12 PAGE(3)
      CHARACTER*5 W
      CHARACTER*40 WIDE
      INTEGER IBITS, JBITS(2)
      REAL XBITS
      DOUBLE PRECISION DBITS
      EQUIVALENCE (IBITS, XBITS), (JBITS, DBITS)
      LINE = 'untouched'
      WRITE (LINE, '(I5, F8.3)') 42, -3.5
      WRITE (*, 900) LINE
      READ (LINE, '(I5, F8.3)') N, X
      WRITE (*, 901) N, X
      WRITE (LINE(11:20), '(I10)') 77
      WRITE (*, 900) LINE
      READ (LINE, *) N, X, M
      WRITE (*, 902) N, X, M
C     An array: a record per element, and / starts the next.
      WRITE (PAGE, '(A, I3 / L4, 1X, F6.2 / 2I5)') 'top', 1, .TRUE.,
     &      0.25, 8, 9
      DO 10 I = 1, 3
        WRITE (*, 900) PAGE(I)
   10 CONTINUE
      READ (PAGE, '(3X, I3 / L4, F7.2 / 2I5)') N, L, X, M, K(1)
      WRITE (*, 903) N, L, X, M, K(1)
      READ (PAGE(3), *) K(1), K(2)
      WRITE (*, 904) K(1), K(2)
C     Past the last element: the end of the file.
      WRITE (PAGE, '(I3)', IOSTAT=IOS) 1, 2, 3, 4
      WRITE (*, 905) 'write past the end', IOS .LT. 0
      READ (PAGE, '(I3)', IOSTAT=IOS) (K(I), I = 1, 4)
      WRITE (*, 905) 'read past the end', IOS .LT. 0
C     List-directed WRITE and a DOUBLE PRECISION read from the text.
      WRITE (WIDE, *) 1.5D0
      READ (WIDE, *) D
      WRITE (*, 906) D
      W = 'ab'
      WRITE (LINE, '(A, A, A)') W, '|', W
      WRITE (*, 900) LINE
      READ (LINE, '(A5, 1X, A2)') W, W(4:5)
      WRITE (*, 900) W
C     Fields the value does not fit (exponent digits past the width, more digits than
C     the width) are asterisks; an exponent of twenty digits is zeros first.
      WRITE (WIDE, '(E11.3E6514)') 1.5
      WRITE (*, 900) WIDE
      WRITE (WIDE, '(E30.22844)') 1.5E-40
      WRITE (*, 900) WIDE
      WRITE (WIDE, '(E30.5E20)') 1.5E-40
      WRITE (*, 900) WIDE
C     Digits of values with long fractions: subnormals (set by their bits), ties to
C     even, and more digits than a REAL or DOUBLE PRECISION holds.
      IBITS = 1
      WRITE (*, 907) XBITS, 1.17549435E-38, 0.1
      IBITS = 2142208
      WRITE (*, 907) XBITS, 1.0E-30, 3.0E+38
      WRITE (*, 908) 0.125, 0.375, 0.625, 2.5E-3, 9.9999994E-1
      JBITS(1) = 1
      JBITS(2) = 0
      WRITE (*, 909) 0.1D0, DBITS, 1.0D0/3.0D0
  900 FORMAT (1X, '[', A, ']')
  901 FORMAT (1X, I5, F8.3)
  902 FORMAT (1X, I5, F8.3, I5)
  903 FORMAT (1X, I4, L2, F7.2, 2I4)
  904 FORMAT (1X, 2I4)
  905 FORMAT (1X, A, 1X, L1)
  906 FORMAT (1X, F10.4)
  907 FORMAT (1X, 1P, 2E16.8, E12.3)
  908 FORMAT (1X, 3F6.2, F7.3, F12.7)
  909 FORMAT (1X, F25.20, 1X, E30.20E3, 1X, G26.17)
      END
