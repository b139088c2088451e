#include "Catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ColumnType.h"
#include "core/Text.h"
#include "db/Statement.h"

namespace {

// The ODBC catalogue calls take non-const SQLCHAR pointers, so a filter string is handed over
// through its own mutable buffer.
SQLCHAR* Text(std::string& s) { return reinterpret_cast<SQLCHAR*>(s.data()); }

}  // namespace

CTables::CTables(platform::CDatabase* db) : platform::CRecordset(db) {}

void CTables::DoFieldExchange(platform::CFieldExchange* pFX) {
  platform::RFX_Text(pFX, "table_qualifier", m_strQualifier, 128);
  platform::RFX_Text(pFX, "table_owner", m_strOwner, 128);
  platform::RFX_Text(pFX, "table_name", m_strName, 128);
  platform::RFX_Text(pFX, "table_type", m_strType, 128);
  platform::RFX_Text(pFX, "remarks", m_strRemarks, 254);
}

// Lists tables of any qualifier and owner whose type matches m_strTypeFilter. A failed call throws
// the ODBC error, so whenever this returns, it returns true.
bool CTables::ExecuteCatalog(void* hstmt) {
  SQLRETURN r = SQLTables(static_cast<SQLHSTMT>(hstmt), nullptr, 0, nullptr, 0, nullptr, 0, Text(m_strTypeFilter),
                          static_cast<SQLSMALLINT>(m_strTypeFilter.size()));
  if (!SQL_SUCCEEDED(r)) platform::db::ThrowOdbcError(r, SQL_HANDLE_STMT, hstmt, "SQLTables");
  return true;
}

CColumns::CColumns(platform::CDatabase* db) : platform::CRecordset(db) {}

void CColumns::DoFieldExchange(platform::CFieldExchange* pFX) {
  platform::RFX_Text(pFX, "table_qualifier", m_strQualifier, 128);
  platform::RFX_Text(pFX, "table_owner", m_strOwner, 128);
  platform::RFX_Text(pFX, "table_name", m_strTable, 128);
  platform::RFX_Text(pFX, "column_name", m_strColumn, 128);
  platform::RFX_Int(pFX, "data_type", m_nDataType);
  platform::RFX_Text(pFX, "type_name", m_strTypeName, 128);
  platform::RFX_Long(pFX, "precision", m_nPrecision);
  platform::RFX_Long(pFX, "length", m_nLength);
  platform::RFX_Int(pFX, "scale", m_nScale);
  platform::RFX_Int(pFX, "radix", m_nRadix);
  platform::RFX_Int(pFX, "nullable", m_nNullable);
}

bool CColumns::ExecuteCatalog(void* hstmt) {
  SQLRETURN r = SQLColumns(static_cast<SQLHSTMT>(hstmt), nullptr, 0, nullptr, 0, Text(m_strTableFilter),
                           static_cast<SQLSMALLINT>(m_strTableFilter.size()), nullptr, 0);
  if (!SQL_SUCCEEDED(r)) platform::db::ThrowOdbcError(r, SQL_HANDLE_STMT, hstmt, "SQLColumns");
  return true;
}

// Derives an ODBC type code and size from SQLite's declared type text. For example, "VARCHAR(300)"
// matches no prefix, so it starts as kVarChar of 255; the bracket sets the size to 300, and since
// that is over 255 it becomes kLongVarChar of 300. An empty declared type also stays kVarChar of
// 255.
void SqliteColumnType(const std::string& declared, int* sqlType, int* length) {
  using namespace sqltype;
  std::string t = declared;
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&t](const char* prefix) { return t.compare(0, std::strlen(prefix), prefix) == 0; };
  // The first prefix that matches decides, as in the driver; "interval" is
  // no integer.
  struct Rule {
    const char* prefix;
    int type;
  };
  // Order matters: "timestamp" and "datetime" come before "time" and "date", which would also
  // match them, and "inter" comes before "int".
  static const Rule kRules[] = {
      {"inter", kVarChar},        {"int", kInteger},           {"mediumint", kInteger},  {"numeric", kDouble},
      {"tinyint", kTinyInt},      {"smallint", kSmallInt},     {"float", kDouble},       {"double", kDouble},
      {"real", kDouble},          {"timestamp", kTypeTimeStamp}, {"datetime", kTypeTimeStamp}, {"time", kTypeTime},
      {"date", kTypeDate},        {"text", kLongVarChar},      {"memo", kLongVarChar},   {"longvarchar", kLongVarChar},
      {"bool", kBit},             {"bit", kBit},               {"bigint", kBigInt},      {"blob", kBinary},
      {"varbinary", kVarBinary},  {"longvarbinary", kLongVarBinary},
  };
  int type = kVarChar;
  for (const Rule& r : kRules) {
    if (starts(r.prefix)) {
      type = r.type;
      break;
    }
  }
  int size;
  switch (type) {
    case kInteger: size = 10; break;
    case kTinyInt: size = 4; break;
    case kSmallInt: size = 6; break;
    case kDouble: size = 54; break;
    case kTypeDate: size = 10; break;
    case kTypeTime: size = 8; break;
    case kTypeTimeStamp: size = 32; break;
    case kBit: size = 1; break;
    case kBigInt: size = 20; break;
    case kLongVarChar:
    case kLongVarBinary: size = 65536; break;
    default: size = 255; break;
  }
  // "(m,d)" sets the size, "(m)" too except of a timestamp, where it is the
  // digits of the fraction. Read exactly as the driver reads it.
  int m = 0, d = 0;
  // %1[)] counts only when the closing bracket follows the numbers. "TIMESTAMP(6)" fails the first
  // pattern at the missing comma and matches the second, which a timestamp ignores, so it keeps
  // 32.
  char close[2];
  if (std::sscanf(declared.c_str(), "%*[^(](%d,%d %1[)]", &m, &d, close) == 3)
    size = m;
  else if (std::sscanf(declared.c_str(), "%*[^(](%d %1[)]", &m, close) == 2 && type != kTypeTimeStamp)
    size = m;
  // Only these two are promoted to their long forms; "blob" stays kBinary of 255 whatever its
  // bracket says.
  if (type == kVarChar && size > 255) type = kLongVarChar;
  if (type == kVarBinary && size > 255) type = kLongVarBinary;
  *sqlType = type;
  *length = size;
}

// The size test keeps names shorter than the seven-character prefix out before the compare, which
// ignores case.
bool IsInternalTable(const std::string& name) {
  static const char kPrefix[] = "sqlite_";
  return name.size() >= sizeof kPrefix - 1 && platform::EqualsNoCase(name.substr(0, sizeof kPrefix - 1), kPrefix);
}

std::vector<std::string> CatalogTables(platform::CDatabase& db) {
  std::vector<std::string> tables;
  // Only entries of type 'table' are kept, so views and indexes are left out; they come in
  // sqlite_master's rowid order.
  if (db.IsEmbedded()) {
    auto st = db.NewStatement();
    st->Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    st->Execute();
    std::string name;
    while (st->Fetch()) {
      st->GetText(0, &name);
      if (!IsInternalTable(name)) tables.push_back(name);
    }
    return tables;
  }
  CTables catalogue(&db);
  catalogue.Open();
  for (; !catalogue.IsEOF(); catalogue.MoveNext())
    if (!IsInternalTable(catalogue.m_strName)) tables.push_back(catalogue.m_strName);
  catalogue.Close();
  return tables;
}

std::vector<CatalogColumn> CatalogColumns(platform::CDatabase& db, const std::string& table) {
  std::vector<CatalogColumn> columns;
  if (db.IsEmbedded()) {
    auto st = db.NewStatement();
    // The table name is bound as a parameter rather than written into the SQL; cid order is the
    // order in which the columns were declared.
    st->Prepare("SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    st->SetText(0, table);
    st->Execute();
    while (st->Fetch()) {
      CatalogColumn c;
      st->GetText(0, &c.name);
      st->GetText(1, &c.typeName);
      SqliteColumnType(c.typeName, &c.sqlType, &c.length);
      columns.push_back(std::move(c));
    }
    return columns;
  }
  CColumns catalogue(&db);
  catalogue.m_strTableFilter = table;
  catalogue.Open();
  for (; !catalogue.IsEOF(); catalogue.MoveNext()) {
    // The table argument of the catalogue call is a pattern, in which "_"
    // stands for any character.
    if (catalogue.m_strTable != table) continue;
    // On this path the driver's own data type and length are taken as they are, without
    // SqliteColumnType.
    columns.push_back({catalogue.m_strColumn, catalogue.m_nDataType, catalogue.m_strTypeName, catalogue.m_nLength});
  }
  catalogue.Close();
  return columns;
}
