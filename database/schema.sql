-- The tables of the shipped Keepbook database. tools/make_database builds the
-- database from this file at build time; the library itself never creates a
-- table or a column.
--
-- Declared types carry the value kinds the table cursor reads back:
--   INTEGER   whole numbers
--   TEXT      single-byte texts, stored byte for byte
--   DATETIME  text 'YYYY-MM-DD HH:MM:SS', local time to the second
--   BOOLEAN   0 for no, 1 for yes
-- Table and column names are compared without regard to case.

CREATE TABLE log (
  ID INTEGER UNIQUE,
  LogTime DATETIME,
  Event TEXT,
  IP TEXT
);

CREATE TABLE recordlog (
  ID INTEGER UNIQUE,
  StartTime DATETIME,
  EndTime DATETIME,
  RecEvent INTEGER,
  IP TEXT,
  FileURL TEXT,
  ErrorMark BOOLEAN
);

CREATE TABLE addressbook (
  ID INTEGER UNIQUE,
  IpAddress TEXT,
  Port INTEGER,
  UserName TEXT,
  Password TEXT
);

CREATE TABLE downloadlog (
  ID INTEGER UNIQUE,
  LogTime DATETIME,
  IP TEXT,
  HostName TEXT,
  StartTime DATETIME,
  FileUrl TEXT,
  Reserve INTEGER,
  Error BOOLEAN,
  ErrorFile TEXT
);

CREATE TABLE playback (
  devname TEXT,
  playpos DATETIME
);

CREATE TABLE recordtime (
  id INTEGER,
  IP TEXT,
  type INTEGER,
  method INTEGER,
  starttime DATETIME,
  endtime DATETIME
);

CREATE TABLE dbversion (
  version INTEGER
);

INSERT INTO dbversion (version) VALUES (4);
