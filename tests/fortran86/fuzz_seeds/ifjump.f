C     A logical IF as the last statement of a block IF.
      LOGICALP,Q
      IF(P)THEN
      IF(Q)L=N
      ENDIF
      END