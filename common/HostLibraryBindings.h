// The entry points of the host libraries, bound by name from a loaded library: the DRDA client
// library's DRDA_ entry points, the transfer library's KTF_ entry points and the APPC router's
// EHNAPPC_ entry points that the driver and the settings program call. Both bind them here and
// put their own "not available" answers around the tables; an entry point that the library
// lacks, or every one of a library that is not loaded, stays null.
#pragma once

#include "common/AppcProviders.h"
#include "common/DrdaLibrary.h"
#include "common/TransferLibrary.h"
#include "platform/Library.h"

namespace hostlib {

struct DrdaEntryPoints {
  drdalib::EbcdicToAnsiProc ebcdicToAnsi = nullptr;
  drdalib::ConnectProc connect = nullptr;
  drdalib::DisconnectProc disconnect = nullptr;
  drdalib::PrepareSelectProc prepareSelect = nullptr;
  drdalib::PrepareExecuteProc prepareExecute = nullptr;
  drdalib::SelectProc select = nullptr;
  drdalib::SelectWithParamsProc selectWithParams = nullptr;
  drdalib::ExecuteProc execute = nullptr;
  drdalib::ExecuteWithParamsProc executeWithParams = nullptr;
  drdalib::ExecDirectProc execDirect = nullptr;
  drdalib::FetchProc fetch = nullptr;
  drdalib::DescribeColumnProc describeColumn = nullptr;
  drdalib::CloseProc close = nullptr;
  drdalib::CommitProc commit = nullptr;
  drdalib::RollbackProc rollback = nullptr;
  drdalib::ErrorMsgProc errorMsg = nullptr;
  drdalib::OSVersionProc osVersion = nullptr;
};

struct TransferEntryPoints {
  xferlib::EbcdicToAnsiProc ebcdicToAnsi = nullptr;
  xferlib::RequestProc request = nullptr;
  xferlib::FetchProc fetch = nullptr;
};

struct RouterEntryPoints {
  appc::QuerySystemsProc querySystems = nullptr;
  decltype(&EHNAPPC_QueryUserId) queryUserId = nullptr;
  appc::GetTableProc getTable = nullptr;
};

namespace detail {

template <class Proc>
void Bind(const platform::CLibrary& library, Proc& entry, const char* name) {
  entry = library ? reinterpret_cast<Proc>(library.Symbol(name)) : nullptr;
}

}  // namespace detail

// The 17 DRDA_ entry points, in the order of the library's contract.
inline DrdaEntryPoints BindDrdaEntryPoints(const platform::CLibrary& library) {
  DrdaEntryPoints e;
  detail::Bind(library, e.ebcdicToAnsi, drdalib::kNameEbcdicToAnsi);
  detail::Bind(library, e.connect, drdalib::kNameConnect);
  detail::Bind(library, e.disconnect, drdalib::kNameDisconnect);
  detail::Bind(library, e.prepareSelect, drdalib::kNamePrepareSelect);
  detail::Bind(library, e.prepareExecute, drdalib::kNamePrepareExecute);
  detail::Bind(library, e.select, drdalib::kNameSelect);
  detail::Bind(library, e.selectWithParams, drdalib::kNameSelectWithParams);
  detail::Bind(library, e.execute, drdalib::kNameExecute);
  detail::Bind(library, e.executeWithParams, drdalib::kNameExecuteWithParams);
  detail::Bind(library, e.execDirect, drdalib::kNameExecDirect);
  detail::Bind(library, e.fetch, drdalib::kNameFetch);
  detail::Bind(library, e.describeColumn, drdalib::kNameDescribeColumn);
  detail::Bind(library, e.close, drdalib::kNameClose);
  detail::Bind(library, e.commit, drdalib::kNameCommit);
  detail::Bind(library, e.rollback, drdalib::kNameRollback);
  detail::Bind(library, e.errorMsg, drdalib::kNameErrorMsg);
  detail::Bind(library, e.osVersion, drdalib::kNameOSVersion);
  return e;
}

inline TransferEntryPoints BindTransferEntryPoints(const platform::CLibrary& library) {
  TransferEntryPoints e;
  detail::Bind(library, e.ebcdicToAnsi, xferlib::kNameEbcdicToAnsi);
  detail::Bind(library, e.request, xferlib::kNameRequest);
  detail::Bind(library, e.fetch, xferlib::kNameFetch);
  return e;
}

inline RouterEntryPoints BindRouterEntryPoints(const platform::CLibrary& library) {
  RouterEntryPoints e;
  detail::Bind(library, e.querySystems, "EHNAPPC_QuerySystems");
  detail::Bind(library, e.queryUserId, "EHNAPPC_QueryUserId");
  detail::Bind(library, e.getTable, "EHNDT_GetEBCDICToASCIITable");
  return e;
}

}  // namespace hostlib
