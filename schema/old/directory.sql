-- The organisation directory and settings in the old history.
create table company_info(
  id TEXT PRIMARY KEY,
  code TEXT,
  ver TEXT,
  subscription INTEGER DEFAULT 0,
  sname TEXT,
  fname TEXT,
  rank INTEGER DEFAULT 0,
  num INTEGER DEFAULT 0
);
create table corp_config(
  id TEXT PRIMARY KEY,
  value TEXT,
  type INTEGER DEFAULT 0
);
create table dept_info(
  id TEXT PRIMARY KEY,
  pid TEXT,
  company_id TEXT,
  name TEXT,
  rank INTEGER DEFAULT 0
);
create table main_version(
  type INTEGER,
  ver TEXT
);
create table org_config(
  id INTEGER PRIMARY KEY,
  org_id TEXT,
  cid TEXT,
  type INTEGER DEFAULT 0,
  pos INTEGER DEFAULT 0,
  show_status INTEGER DEFAULT 0
);
create table title_info(
  id TEXT PRIMARY KEY,
  name TEXT,
  company_id TEXT,
  rank INTEGER DEFAULT 0
);
create table user_dept_title(
  id INTEGER PRIMARY KEY,
  user_id TEXT,
  company_id TEXT,
  dept_id TEXT,
  title_id TEXT,
  title_type INTEGER DEFAULT 0
);
create table user_info(
  id TEXT PRIMARY KEY,
  company_id TEXT,
  status INTEGER DEFAULT 0,
  loginname TEXT,
  email TEXT,
  mobile TEXT,
  fullname TEXT,
  rank INTEGER DEFAULT 0,
  user_type INTEGER DEFAULT 0
);
create table window_layout(
  id INTEGER PRIMARY KEY,
  strval TEXT
);
