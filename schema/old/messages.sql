-- The message tables of message.db.
create table chat_msg(
  id INTEGER PRIMARY KEY, type INTEGER, act INTEGER, u_from TEXT, u_to TEXT, mtime TEXT,
  face INTEGER, font TEXT, msg TEXT, addition TEXT, msg_id TEXT, ft_taskid TEXT, state INTEGER
);
create table group_msg(
  id INTEGER PRIMARY KEY, group_id TEXT, type INTEGER, u_from TEXT, u_tos TEXT, mtime TEXT,
  face INTEGER, font TEXT, msg TEXT, msg_id TEXT, attachment_id TEXT, msg_invalid INTEGER,
  state INTEGER
);
create table muc_msg(
  id INTEGER PRIMARY KEY, room_id TEXT, type INTEGER, act INTEGER, u_from TEXT, u_tos TEXT,
  mtime TEXT, face INTEGER, font TEXT, msg TEXT, addition TEXT, msg_id TEXT, ft_taskid TEXT,
  state INTEGER
);
create table ext_msg(
  id INTEGER PRIMARY KEY, mid INTEGER, re_mid INTEGER, type INTEGER, category INTEGER,
  source INTEGER, multi INTEGER, nc INTEGER, status INTEGER, u_from TEXT, u_tos TEXT,
  dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, dept_buddy TEXT, title_buddy TEXT,
  u_single_buddy TEXT, face INTEGER, font TEXT, re_face INTEGER, re_font TEXT, stamp TEXT,
  re_stamp TEXT, mtime TEXT, re_subject TEXT, subject TEXT, re_msg TEXT, msg TEXT
);
create table ext_msg_nc(
  id INTEGER PRIMARY KEY, mid INTEGER, re_mid INTEGER, u_tos TEXT, status INTEGER
);
create table sms_msg(
  id INTEGER PRIMARY KEY, mid INTEGER, type INTEGER, status INTEGER, u_operator TEXT,
  u_from TEXT, mobile_from TEXT, mobile_tos TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT,
  u_single_tos TEXT, dept_buddy TEXT, title_buddy TEXT, u_single_buddy TEXT, stamp TEXT,
  mtime TEXT, rtime TEXT, strval TEXT, msg TEXT
);
create table system_msg(
  id INTEGER PRIMARY KEY, type INTEGER, title TEXT, status INTEGER, rtime TEXT, mtime TEXT,
  strurl TEXT, msg TEXT
);
