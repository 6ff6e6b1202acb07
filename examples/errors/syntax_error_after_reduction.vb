' After a complete expression the parser reports the rule it just finished.
Dim a = 1
a = a + 1 Then
