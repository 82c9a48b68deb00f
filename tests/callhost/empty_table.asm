; A routine table without rows: the call entry finds no routine under any number.

                TITLE   empty routine table
_DATA           SEGMENT WORD PUBLIC 'DATA'
_DATA           ENDS
DGROUP          GROUP   _DATA
                PUBLIC  _vltiftbl, _vltifsiz

_DATA           SEGMENT
_vltiftbl       LABEL   DWORD
_vltifsiz       DW      0
_DATA           ENDS
                END
