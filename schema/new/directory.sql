-- The organisation directory and settings in the new history; the old ids
-- are kept. key_value holds the version texts under named keys.
create table company_info(
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL DEFAULT '',
  ver TEXT NOT NULL DEFAULT '',
  subscription INTEGER NOT NULL DEFAULT 0,
  sname TEXT NOT NULL DEFAULT '',
  fname TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0,
  num INTEGER NOT NULL DEFAULT 0
);
create table corp_config(
  id TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL DEFAULT 0
);
create table dept_info(
  id TEXT PRIMARY KEY,
  pid TEXT NOT NULL DEFAULT '',
  company_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0
);
create table key_value(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT ''
);
create table org_config(
  id INTEGER PRIMARY KEY,
  org_id TEXT NOT NULL DEFAULT '',
  cid TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL DEFAULT 0,
  pos INTEGER NOT NULL DEFAULT 0,
  show_status INTEGER NOT NULL DEFAULT 0
);
create table title_info(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  company_id TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0
);
create table user_dept_title(
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT '',
  company_id TEXT NOT NULL DEFAULT '',
  dept_id TEXT NOT NULL DEFAULT '',
  title_id TEXT NOT NULL DEFAULT '',
  title_type INTEGER NOT NULL DEFAULT 0
);
create table user_info(
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL DEFAULT '',
  status INTEGER NOT NULL DEFAULT 0,
  loginname TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  mobile TEXT NOT NULL DEFAULT '',
  fullname TEXT NOT NULL DEFAULT '',
  rank INTEGER NOT NULL DEFAULT 0,
  user_type INTEGER NOT NULL DEFAULT 0
);
create table window_layout(
  id INTEGER PRIMARY KEY,
  strval TEXT NOT NULL DEFAULT ''
);
