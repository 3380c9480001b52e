-- The message tables of message.2.db; the import writes their values in
-- this column order. Message numbers are kept as decimal texts.
create table chat_msg(
  id INTEGER PRIMARY KEY, type INTEGER, ft_taskid TEXT, face INTEGER, font TEXT, u_peer TEXT,
  mtime TEXT, msg TEXT, msg_text TEXT, msg_id TEXT, msg_seq TEXT, reserve1 TEXT, reserve2 TEXT,
  state INTEGER, addition TEXT
);
create table group_msg(
  id INTEGER PRIMARY KEY, face INTEGER, state INTEGER, type INTEGER, attachment_id TEXT,
  font TEXT, group_id TEXT, msg_id TEXT, reserve1 TEXT, reserve2 TEXT, u_from TEXT, u_tos TEXT,
  mtime TEXT, msg TEXT, msg_text TEXT, msg_invalid INTEGER, reserve3 TEXT
);
create table muc_msg(
  id INTEGER PRIMARY KEY, type INTEGER, ft_taskid TEXT, face INTEGER, font TEXT, u_from TEXT,
  u_tos TEXT, mtime TEXT, msg_id TEXT, reserve1 TEXT, reserve2 TEXT, msg TEXT, msg_text TEXT,
  state INTEGER, room_id TEXT, addition TEXT
);
create table ext_msg(
  id INTEGER PRIMARY KEY, mid TEXT, re_mid TEXT, type INTEGER, category INTEGER,
  source INTEGER, multi INTEGER, nc INTEGER, status INTEGER, u_from TEXT, u_tos TEXT,
  dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, dept_buddy TEXT, title_buddy TEXT,
  u_single_buddy TEXT, face INTEGER, font TEXT, re_face INTEGER, re_font TEXT, stamp TEXT,
  re_stamp TEXT, mtime TEXT, re_subject TEXT, subject TEXT, re_msg TEXT, msg TEXT
);
create table ext_msg_nc(
  mid TEXT, u_tos TEXT, status INTEGER, re_mid TEXT
);
create table sms_msg(
  id INTEGER PRIMARY KEY, mid TEXT, type INTEGER, status INTEGER, u_operator TEXT,
  u_from TEXT, mobile_from TEXT, mobile_tos TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT,
  u_single_tos TEXT, dept_buddy TEXT, title_buddy TEXT, u_single_buddy TEXT, stamp TEXT,
  mtime TEXT, rtime TEXT, strval TEXT, msg TEXT
);
create table system_msg(
  id INTEGER PRIMARY KEY, type TEXT, title TEXT, status INTEGER, rtime TEXT, mtime TEXT,
  strurl TEXT, msg TEXT
);
