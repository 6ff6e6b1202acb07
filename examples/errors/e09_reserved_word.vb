' Error 9: the reserved level belongs to the resource library.
Reserved Dim secret
