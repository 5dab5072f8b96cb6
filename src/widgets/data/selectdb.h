#pragma once

#include "app/formbase.h"

#include <memory>

struct AppContext;
class AccountSetStore;
class QPushButton;
class QTableWidget;

/**
 * TfrmSelectDB: the account-set chooser of start-up. Lists the register and
 * sets `AccountSet` to the chosen name. Stand-alone it also creates and
 * deletes account sets and changes their passwords; networked it only opens
 * the account sets registered on the server.
 *
 * It holds a register connection of its own, closed with the window.
 */
class TfrmSelectDB : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectDB(AppContext &context, QWidget *parent = nullptr);
    ~TfrmSelectDB() override;

    /**
     * Connects to the register (the file, or the server by `Servercfg` when
     * `DBType` is 929) and loads the list. On failure it shows why (and, for
     * the server, the server settings) and returns false: start-up ends.
     */
    bool openRegister();
    /** True once an account set has been chosen. */
    bool CanLogin() const { return m_canLogin; }
    bool isNetwork() const;

    /** Start-up's step: opens the register, shows the chooser modally, returns CanLogin. */
    static bool choose(AppContext &context);

private:
    void loadList();
    QString selectedName() const;
    bool fileMissing(const QString &name) const;
    /** The chosen stand-alone account set whose file exists; empty (after saying why) otherwise. */
    QString chosenLocalSet(const QString &noChoice, const QString &fileGone) const;
    void btnInClick();
    void btnNewClick();
    void btnDelClick();
    void btnModClick();

    AppContext &m_ctx;
    std::unique_ptr<AccountSetStore> m_store;
    bool m_canLogin = false;
    QTableWidget *m_grid;
    QPushButton *m_btnIn;
    QPushButton *m_btnNew;
    QPushButton *m_btnDel;
    QPushButton *m_btnMod;
    QPushButton *m_btnClose;
};
