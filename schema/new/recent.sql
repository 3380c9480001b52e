-- The recent conversations of the new history: the last message of every
-- conversation, and the one-to-one sessions shown first.
create table last_msg(
  id INTEGER PRIMARY KEY,
  msg_id INTEGER NOT NULL DEFAULT 0,
  group_id TEXT NOT NULL DEFAULT '',
  group_type TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL DEFAULT 0,
  user_id TEXT NOT NULL DEFAULT '',
  mtime TEXT NOT NULL DEFAULT '',
  msg TEXT NOT NULL DEFAULT ''
);
create table last_session(
  id INTEGER PRIMARY KEY,
  type INTEGER NOT NULL DEFAULT 0,
  user_id TEXT NOT NULL DEFAULT '',
  gid TEXT NOT NULL DEFAULT '',
  mtime TEXT NOT NULL DEFAULT '',
  msg TEXT NOT NULL DEFAULT '',
  max_count INTEGER NOT NULL DEFAULT 10
);
