// Keeps the library buildable while the folder has no other source.
