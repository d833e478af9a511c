// The file the precompiled headers of a group are compiled with; it holds nothing itself.
