#pragma once

#include <QString>

struct AppContext;
class Database;

/** The company row of `ZlCompany`: printed as the title of every report. */
struct CompanyInfo
{
    QString CompanyName;
    QString CompanyAddr;
    QString CompanyMan;
    QString CompanyPhone;
    QString CompanyFax;
    QString CompanyEMail;
    QString CompanyYB;
    QString CompanyUrl;
    QString CompanyNote;

    /** Every field with surrounding blanks removed. */
    CompanyInfo trimmed() const;
    bool operator==(const CompanyInfo &) const = default;
};

/**
 * Reads and writes the one company row of an account set. The table has no
 * key, so "the company" is the first row a plain scan returns, the same row
 * the start-up reads into the application context.
 */
class CompanyStore
{
public:
    explicit CompanyStore(const Database &db);

    /** The text refused by save() and shown by the settings dialog for a blank name. */
    static QString nameRequiredMessage();

    /** The first row, trimmed; all fields empty when the table has no row. Throws SalesError. */
    CompanyInfo load() const;

    /**
     * Stores `info` trimmed in one transaction: inserts the row when the table
     * is empty, otherwise updates the first row and removes any further rows
     * (made by hand; the engine may return them first later). Once committed, copies
     * name, address, phone, fax, contact and e-mail into `ctx`; on failure `ctx`
     * is left alone. Throws SalesError (the driver's text, or
     * nameRequiredMessage() for a blank name).
     */
    void save(const CompanyInfo &info, AppContext &ctx) const;

private:
    const Database &m_db;
};
