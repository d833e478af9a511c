%
(TD=10 SpindleNo=1 ToolNumber=3)
G0 X1
%%

%
(TD:8.5 SpindleNo=2)
G1 X2
