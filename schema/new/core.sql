-- The message index, rebuilt by the import from the copied messages and notices.
create table msg_index(
  id INTEGER PRIMARY KEY,
  msg_id INTEGER NOT NULL DEFAULT 0,
  msg_uid TEXT NOT NULL DEFAULT '',
  group_id TEXT NOT NULL DEFAULT '',
  group_type TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL DEFAULT 0,
  u_from TEXT NOT NULL DEFAULT '',
  u_tos TEXT NOT NULL DEFAULT '',
  mtime TEXT NOT NULL DEFAULT '',
  msg TEXT NOT NULL DEFAULT ''
);
