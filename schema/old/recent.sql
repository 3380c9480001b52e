-- The recent conversations of the old history, one row per conversation.
create table last_index(
  id INTEGER PRIMARY KEY,
  type INTEGER DEFAULT 0,
  user_id TEXT,
  room_id TEXT,
  gid TEXT,
  msg_id INTEGER,
  msg TEXT,
  mtime TEXT
);
