+%
(PROGRAM HEADER G91 G2)
; comment
// comment
(UPR)
G17
G90 G17
%
