-- The client opens its history files through SQLite's UTF-16 interface, so a
-- file it creates keeps its texts in UTF-16 (this line must come first).
pragma encoding = 'UTF-16le';
