# The source files of each library, folder by folder. A new file is added
# here, in the list of the library it belongs to.

# vexa_core: everything that computes, reads, writes or draws, without Qt
# (the equations model, which needs GiNaC, is added in CMakeLists.txt).
set(VEXA_CORE_SOURCES
  # state/: problem state, task data files and their reader
  state/DataLayout.cpp
  state/InputReader.cpp
  # run/: the run driver and vexa-batch
  run/Batch.cpp
  run/BatchPictures.cpp
  run/RunDriver.cpp
  run/StartFile.cpp
  run/RecordStart.cpp
  run/RunRecord.cpp
  run/TaskConstants.cpp
  # plugin/: calls of the model's entry points, loading the plug-in
  plugin/Calls.cpp
  plugin/PluginLoader.cpp
  # model/: the model interface and the compiled plug-in's model
  model/ModelChoice.cpp
  model/PluginModel.cpp
  # fold/: fold curves: the extended problem and its continuation
  fold/FoldBatch.cpp
  fold/FoldModel.cpp
  fold/FoldPicture.cpp
  fold/FoldRun.cpp
  fold/FoldStartFile.cpp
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
  # continuation/: step processing, Hermite interpolation, events, reporting
  continuation/BranchPoints.cpp
  continuation/NewtonPass.cpp
  continuation/SavedStart.cpp
  continuation/Reporting.cpp
  continuation/Scales.cpp
  continuation/Spline.cpp
  continuation/StepProcessing.cpp
  # report/: result tables, final report, number formats
  report/FinalReport.cpp
  report/SolutionRecord.cpp
  report/Func.cpp
  report/Tables.cpp
  # plot/: the plot picture on the canvas interface
  plot/Curves.cpp
  plot/EstimateLog.cpp
  plot/Frame.cpp
  plot/Mapping.cpp
  plot/Panel.cpp
  plot/RasterCanvas.cpp
  # shell/: task workspace, archive and task folders
  shell/RunSize.cpp
  shell/Sweep.cpp
  shell/TaskFolders.cpp
  shell/Workspace.cpp
  # platform/: files, code page, locale, processes, libraries, canvas and dialogs interfaces
  platform/Cp1251.cpp
  platform/FileIo.cpp
  platform/FileRetire.cpp
  platform/FolderLock.cpp
  platform/Library.cpp
  platform/Locale.cpp
  platform/NumberText.cpp
  platform/Paths.cpp
  platform/Process.cpp
  platform/RecordingCanvas.cpp
  platform/ScriptedDialogs.cpp
  platform/TextFile.cpp
  # estimate/: error estimates of the events on refined meshes
  estimate/DiscreteSolve.cpp
  estimate/Estimate.cpp
  estimate/Accuracy.cpp
  # worker/: the worker process and its frame protocol
  worker/BatchSupervisor.cpp
  worker/CanvasOps.cpp
  worker/Cbor.cpp
  worker/EntryTrace.cpp
  worker/FatalEnd.cpp
  worker/Frames.cpp
  worker/WorkerLink.cpp
  worker/WorkerMain.cpp
  worker/WorkerSession.cpp
  # picture/: loading the picture module, the glyph cache
  picture/GlyphCache.cpp
  picture/PictureModule.cpp
)
list(TRANSFORM VEXA_CORE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

# vexa_core with zlib: the PNG writer and the picture drawn without Qt.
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
