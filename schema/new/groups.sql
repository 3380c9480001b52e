-- Groups and rooms in the new history; the old ids are kept.
create table group_file(
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL DEFAULT 0,
  hash TEXT NOT NULL DEFAULT '',
  last_modify_time TEXT NOT NULL DEFAULT '',
  share_time TEXT NOT NULL DEFAULT '',
  owner_jid TEXT NOT NULL DEFAULT '',
  owner_name TEXT NOT NULL DEFAULT ''
);
create table group_info(
  id TEXT PRIMARY KEY,
  ver TEXT NOT NULL DEFAULT '',
  company_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  modules TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0
);
create table group_room(
  id TEXT PRIMARY KEY,
  number TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  notice TEXT NOT NULL DEFAULT '',
  createtime TEXT NOT NULL DEFAULT '',
  membercount INTEGER NOT NULL DEFAULT 0,
  memberlimit INTEGER NOT NULL DEFAULT 0,
  owner TEXT NOT NULL DEFAULT '',
  admin TEXT NOT NULL DEFAULT '',
  member TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  setting INTEGER NOT NULL DEFAULT 0,
  last_msg_id TEXT NOT NULL DEFAULT '',
  last_msg_time TEXT NOT NULL DEFAULT '',
  file_share_version TEXT NOT NULL DEFAULT '',
  file_share_count_limit INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0
);
create table group_user(
  id INTEGER PRIMARY KEY,
  gid TEXT NOT NULL DEFAULT '',
  uid TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0
);
create table muc_room(
  id TEXT PRIMARY KEY,
  room_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  admin TEXT NOT NULL DEFAULT '',
  member TEXT NOT NULL DEFAULT '',
  startt TEXT NOT NULL DEFAULT '',
  endt TEXT NOT NULL DEFAULT '',
  subject TEXT NOT NULL DEFAULT '',
  state INTEGER NOT NULL DEFAULT 0,
  setting INTEGER NOT NULL DEFAULT 0,
  buddy INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0
);
