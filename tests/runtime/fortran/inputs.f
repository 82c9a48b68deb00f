C     Formatted and list-directed input, a table of cases: each record is read
C     from an internal file with its format (the form '*' is list-directed) into a
C     REAL, an INTEGER and a DOUBLE PRECISION, and the status (its sign) and the
C     bits stored are printed. Each item starts from a known pattern, so a value
C     left unchanged (a null value, a slash) shows as that pattern.
      PROGRAM INPUTS
      INTEGER NR, NI, ND
      PARAMETER (NR = 32, NI = 12, ND = 9)
      CHARACTER*12 RF(NR), IFM(NI), DF(ND)
      CHARACTER*16 RR(NR), IR(NI)
      CHARACTER*24 DR(ND)
      INTEGER I, IOS, IX, N, ID(2)
      REAL X
      DOUBLE PRECISION D
      INTEGER ISGN, K
      EQUIVALENCE (X, IX), (D, ID(1))
      DATA (RF(I), RR(I), I = 1, 16) /
     & '(F8.0)', '1.E400', '(F8.0)', '-1.E400', '(F8.0)', '-0',
     & '(BN,F8.0)', ' 1 2', '(BZ,F8.0)', ' 1 2', '(BZ,F4.1)', ' 1 2',
     & '(F8.3)', '12345', '(F8.3)', '1.5', '(E10.3)', '1.5E-3',
     & '(E10.3)', '1.5-3', '(F10.0)', '1.5D2', '(2P,F8.0)', '3.0',
     & '(2P,F8.0)', '3.0E1', '(F8.0)', ' ', '(F8.0)', '1.5.2',
     & '(F8.0)', '+'/
      DATA (RF(I), RR(I), I = 17, NR) /
     & '(F16.0)', '1.0E-46', '(F16.0)', '3.4028236E38',
     & '(F16.0)', '3.4028237E38', '(F16.0)', '1.4E-45',
     & '(F16.0)', '0.1', '(F16.0)', '16777217', '(F16.0)', 'Infinity',
     & '(F16.0)', '-Inf', '(F4.0)', '1.25', '(E16.0)', '7E',
     & '*', '1.E400',
     & '*', '-0', '*', '2*3.5', '*', ',5', '*', ' ', '*', '/ 9'/
      DATA (IFM(I), IR(I), I = 1, NI) /
     & '(I6)', ' -12', '(I11)', '2147483647', '(I11)', '2147483648',
     & '(I11)', '-2147483648', '(I6)', '+', '(BZ,I6)', ' 1 2', '(I6)',
     & '1.0', '(I3)', '12345', '*', '  -0 ', '*', '3*', '*', '1,2',
     & '*', 'x'/
      DATA (DF(I), DR(I), I = 1, ND) /
     & '(F24.0)', '0.1', '(F24.0)', '2.2250738585072011E-308',
     & '(F24.0)', '4.9E-324', '(F24.0)', '2.4E-324',
     & '(D24.0)', '1.D400',
     & '(F24.0)', '9007199254740993', '*', '1.7976931348623158E308',
     & '*', '1.7976931348623159E308', '*', '-0.0D0'/
C     The sign of a status: -1 end of file, 0, 1 an error.
      ISGN(K) = ISIGN(1, K) * MIN(1, ABS(K))
      DO 10 I = 1, NR
        IX = 12345
        IF (RF(I) .EQ. '*') THEN
          READ (RR(I), *, IOSTAT=IOS) X
        ELSE
          READ (RR(I), RF(I), IOSTAT=IOS) X
        END IF
        WRITE (*, 900) 'R', I, RF(I), RR(I), ISGN(IOS), IX
   10 CONTINUE
      DO 20 I = 1, NI
        N = 12345
        IF (IFM(I) .EQ. '*') THEN
          READ (IR(I), *, IOSTAT=IOS) N
        ELSE
          READ (IR(I), IFM(I), IOSTAT=IOS) N
        END IF
        WRITE (*, 900) 'I', I, IFM(I), IR(I), ISGN(IOS), N
   20 CONTINUE
      DO 30 I = 1, ND
        ID(1) = 12345
        ID(2) = 12345
        IF (DF(I) .EQ. '*') THEN
          READ (DR(I), *, IOSTAT=IOS) D
        ELSE
          READ (DR(I), DF(I), IOSTAT=IOS) D
        END IF
        WRITE (*, 900) 'D', I, DF(I), DR(I), ISGN(IOS), ID
   30 CONTINUE
  900 FORMAT (1X, A, I3, 1X, A, A, I3, 2I12)
      END
