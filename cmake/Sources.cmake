# The source files of each library, folder by folder. A new file is added
# here, in the list of the library it belongs to.

# The core, in four libraries that link only downward (the order of the
# folders is scripts/check-layers'; README, "Layout"):
#   vexa_platform  abi/, platform/
#   vexa_solver    state/ model/ plugin/ numeric/ report/ estimate/
#                  continuation/ fold/: the computation
#   vexa_output    plot/ picture/: the picture, its operations, the canvases
#   vexa_app       run/ worker/ shell/ batch/: runs, processes, programs
# (the equations model, which needs GiNaC, is added in CMakeLists.txt).

set(VEXA_PLATFORM_SOURCES
  # platform/: files, code page, locale, processes, libraries, CBOR, the dialogs' script
  platform/Cbor.cpp
  platform/Cp1251.cpp
  platform/FileIo.cpp
  platform/FileRetire.cpp
  platform/FolderLock.cpp
  platform/Library.cpp
  platform/Locale.cpp
  platform/NumberText.cpp
  platform/Paths.cpp
  platform/Process.cpp
  platform/ScriptedDialogs.cpp
  platform/TextFile.cpp
)
list(TRANSFORM VEXA_PLATFORM_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

set(VEXA_SOLVER_SOURCES
  # state/: problem state, task data files and their reader
  state/DataLayout.cpp
  state/InputReader.cpp
  state/RunObserver.cpp
  # model/: the model interface and the compiled plug-in's model
  model/ModelChoice.cpp
  model/PluginModel.cpp
  # plugin/: calls of the model's entry points, loading the plug-in
  plugin/Calls.cpp
  plugin/PluginLoader.cpp
  # numeric/: block elimination, derivatives, collocation, mesh adaptation
  numeric/BlockElimination.cpp
  numeric/BlockEliminationDimensions1To4.cpp
  numeric/BlockEliminationDimensions5To6.cpp
  numeric/BlockEliminationDimensions7To11.cpp
  numeric/BlockEliminationDimensions12To15.cpp
  numeric/BlockEliminationDimensions16To18.cpp
  numeric/BlockEliminationDimensions19To20.cpp
  numeric/Collocation.cpp
  numeric/Derivatives.cpp
  numeric/MeshAdaptation.cpp
  numeric/NewtonCorrection.cpp
  # report/: result tables, final report, number formats
  report/FinalReport.cpp
  report/SolutionRecord.cpp
  report/Func.cpp
  report/Tables.cpp
  # estimate/: error estimates of the events on refined meshes
  estimate/DiscreteSolve.cpp
  estimate/Estimate.cpp
  estimate/Accuracy.cpp
  # continuation/: step processing, Hermite interpolation, events, reporting
  continuation/BranchPoints.cpp
  continuation/NewtonPass.cpp
  continuation/SavedStart.cpp
  continuation/Reporting.cpp
  continuation/Scales.cpp
  continuation/Spline.cpp
  continuation/StepProcessing.cpp
  # fold/: the extended problem of fold curves, the start file's turning point
  fold/FoldModel.cpp
  fold/FoldStartFile.cpp
)
list(TRANSFORM VEXA_SOLVER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

set(VEXA_OUTPUT_SOURCES
  # plot/: the plot picture on the canvas interface
  plot/Curves.cpp
  plot/EstimateLog.cpp
  plot/Frame.cpp
  plot/Mapping.cpp
  plot/Panel.cpp
  plot/PictureObserver.cpp
  # picture/: canvas operations as data, recording, raster, glyph cache, the
  # fold curve's picture, loading the picture module
  picture/CanvasOps.cpp
  picture/FoldPicture.cpp
  picture/GlyphCache.cpp
  picture/PictureModule.cpp
  picture/RasterCanvas.cpp
  picture/RecordingCanvas.cpp
)
list(TRANSFORM VEXA_OUTPUT_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

set(VEXA_APP_SOURCES
  # run/: the run driver, the start file, the run record, the fold run
  run/FoldRun.cpp
  run/RecordStart.cpp
  run/RunDriver.cpp
  run/RunRecord.cpp
  run/RunSteering.cpp
  run/StartFile.cpp
  # worker/: the frame protocol of the worker process, its link and session
  worker/EntryTrace.cpp
  worker/FatalEnd.cpp
  worker/Frames.cpp
  worker/WorkerLink.cpp
  worker/WorkerSession.cpp
  # shell/: task workspace, archive and task folders
  shell/RunSize.cpp
  shell/Sweep.cpp
  shell/TaskFolders.cpp
  shell/Workspace.cpp
  # batch/: vexa-batch, its supervisor and its worker program
  batch/Batch.cpp
  batch/BatchPictures.cpp
  batch/BatchSupervisor.cpp
  batch/FoldBatch.cpp
  batch/TaskConstants.cpp
  batch/WorkerMain.cpp
)
list(TRANSFORM VEXA_APP_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# vexa_output with zlib: the PNG writer and the picture drawn without Qt.
set(VEXA_PNG_SOURCES
  picture/PngWriter.cpp
  picture/RasterPicture.cpp
)
list(TRANSFORM VEXA_PNG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# vexa-glyphs (and the Qt tests): drawing the glyph cache with Qt.
set(VEXA_GLYPHS_SOURCES
  picture/qt/GlyphRender.cpp
  picture/qt/GlyphRender.h
)
list(TRANSFORM VEXA_GLYPHS_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# vexa_qt: the windows, the Qt canvas and the Qt dialogs.
set(VEXA_QT_SOURCES
  # platform/qt/
  platform/qt/QtDialogs.cpp
  platform/qt/QtDialogs.h
  # plot/qt/
  plot/qt/PainterCanvas.cpp
  plot/qt/PainterCanvas.h
  plot/qt/QtCanvas.cpp
  plot/qt/QtCanvas.h
  # shell/qt/
  shell/qt/BranchData.cpp
  shell/qt/BranchData.h
  shell/qt/Contrast.h
  shell/qt/FrmGraph.cpp
  shell/qt/FrmGraph.h
  shell/qt/HelpForm.cpp
  shell/qt/HelpForm.h
  shell/qt/Pictures.cpp
  shell/qt/Pictures.h
  shell/qt/PluginBuild.cpp
  shell/qt/PluginBuild.h
  shell/qt/QtPath.h
  shell/qt/RunProcess.cpp
  shell/qt/RunProcess.h
  shell/qt/SplashForm.cpp
  shell/qt/SplashForm.h
  shell/qt/VexaForm.cpp
  shell/qt/VexaForm.h
  shell/qt/VexaMenus.cpp
  shell/qt/VexaTasks.cpp
  shell/qt/VexaViewer.cpp
  shell/qt/ViewerText.cpp
  shell/qt/ViewerText.h
)
list(TRANSFORM VEXA_QT_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# vexa_qt with Qt Charts: the branch view.
set(VEXA_QT_CHARTS_SOURCES
  shell/qt/BranchView.cpp
  shell/qt/BranchView.h
  shell/qt/FoldSweep.cpp
  shell/qt/FoldSweep.h
)
list(TRANSFORM VEXA_QT_CHARTS_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
