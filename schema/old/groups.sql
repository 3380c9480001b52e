-- Groups and rooms in the old history.
create table group_file(
  id TEXT PRIMARY KEY,
  group_id TEXT,
  name TEXT,
  size INTEGER DEFAULT 0,
  hash TEXT,
  last_modify_time TEXT,
  share_time TEXT,
  owner_jid TEXT,
  owner_name TEXT
);
create table group_info(
  id TEXT PRIMARY KEY,
  ver TEXT,
  company_id TEXT,
  name TEXT,
  modules TEXT,
  rank INTEGER DEFAULT 0
);
create table group_room(
  id TEXT PRIMARY KEY,
  number TEXT,
  name TEXT,
  title TEXT,
  notice TEXT,
  createtime TEXT,
  membercount INTEGER DEFAULT 0,
  memberlimit INTEGER DEFAULT 0,
  owner TEXT,
  admin TEXT,
  member TEXT,
  address TEXT,
  setting INTEGER DEFAULT 0,
  last_msg_id TEXT,
  last_msg_time TEXT,
  file_share_version TEXT,
  file_share_count_limit INTEGER DEFAULT 0
);
create table group_user(
  id INTEGER PRIMARY KEY,
  gid TEXT,
  uid TEXT,
  rank INTEGER DEFAULT 0
);
create table muc_room(
  id TEXT PRIMARY KEY,
  room_id TEXT,
  name TEXT,
  admin TEXT,
  member TEXT,
  startt TEXT,
  endt TEXT,
  subject TEXT,
  state INTEGER DEFAULT 0,
  setting INTEGER DEFAULT 0,
  buddy INTEGER DEFAULT 0
);
